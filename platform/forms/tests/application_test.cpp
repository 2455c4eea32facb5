#include "Application.h"
#include "Button.h"
#include "EventLoop.h"
#include "Form.h"
#include "ModalAnswers.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

class Application_ : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        button = new TButton(form.get());
        button->SetName("Button1");
        button->SetParent(form.get());
        form->Show();
    }
    std::unique_ptr<TForm> form;
    TButton* button = nullptr;
};

TEST_F(Application_, TitleDefaultsToTheExecutablesNameAndExeNameIsItsPath) {
    EXPECT_EQ(Application->Title(), "forms_tests");
    const AnsiString exe = Application->ExeName();
    EXPECT_EQ(exe.front(), '/');
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "forms_tests");
}

// The test environment asks Qt for double scaling and 144 dpi fonts; the platform draws at
// 96 pixels per inch all the same.
TEST_F(Application_, DrawsAtNinetySixPixelsPerInch) {
    EXPECT_EQ(form->Widget()->devicePixelRatio(), 1);
    EXPECT_EQ(form->Widget()->logicalDpiY(), 96);
    form->Font().SetSize(8);
    EXPECT_EQ(form->Font().Height(), -11);
    EXPECT_EQ(form->Widget()->font().pixelSize(), 11);
}

TEST_F(Application_, AnExceptionFromAHandlerShowsOneErrorBoxAndTheLoopGoesOn) {
    int calls = 0;
    button->SetOnClick([&](TObject*) {
        ++calls;
        if (calls == 1) throw Exception("TableMain: Field 'LWTM' not found.");
    });
    const ModalBoxes boxes;
    QTest::mouseClick(button->Widget(), Qt::LeftButton);  // returns once the box is answered
    ASSERT_EQ(boxes.Answered().size(), 1u);
    EXPECT_EQ(boxes.Answered()[0].title, QStringLiteral("forms_tests"));
    EXPECT_EQ(boxes.Answered()[0].text, QStringLiteral("TableMain: Field 'LWTM' not found."));
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(boxes.Answered().size(), 1u);  // the second click raised nothing
}

TEST_F(Application_, OtherThrownObjectsShowTheirTextOrNone) {
    const ModalBoxes boxes;
    button->SetOnClick([](TObject*) { throw std::runtime_error("out of luck"); });
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    button->SetOnClick([](TObject*) { throw 42; });
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    ASSERT_EQ(boxes.Answered().size(), 2u);
    EXPECT_EQ(boxes.Answered()[0].text, QStringLiteral("out of luck"));
    EXPECT_EQ(boxes.Answered()[1].text, QString());
}

TEST_F(Application_, QueuedErrorsAreShownOnceFromTheLoop) {
    const ModalBoxes boxes;
    Application->QueueException(Exception("DBGrid1: cannot read."));
    Application->QueueException(Exception("DBGrid1: cannot read."));
    EXPECT_TRUE(boxes.Answered().empty());  // not from inside the caller
    ProcessPostedEvents();
    ASSERT_EQ(boxes.Answered().size(), 1u) << "the same message twice, shown once";
    EXPECT_EQ(boxes.Answered()[0].text, QStringLiteral("DBGrid1: cannot read."));
}

// The main form: Run shows it and dispatches until it is closed; an error on the way is
// shown and the window takes the next command.
TEST(ApplicationRun, RunsUntilTheMainFormIsClosed) {
    TForm* main = nullptr;
    Application->CreateForm(main);
    ASSERT_EQ(Application->MainForm(), main);
    auto* button = new TButton(main);
    button->SetParent(main);
    int calls = 0;
    button->SetOnClick([&](TObject*) {
        if (++calls == 1) throw Exception("first click fails");
    });
    const ModalBoxes boxes;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(main->Widget()->isVisible());
        QTest::mouseClick(button->Widget(), Qt::LeftButton);
        QTest::mouseClick(button->Widget(), Qt::LeftButton);
        main->Widget()->close();  // as the user closes the window
    });
    Application->Run();
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(boxes.Answered().size(), 1u);
    EXPECT_EQ(boxes.Answered()[0].text, QStringLiteral("first click fails"));
    // The run's end destroyed the forms, while Qt runs on.
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_NE(QApplication::instance(), nullptr);
}

}  // namespace
