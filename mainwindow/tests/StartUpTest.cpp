// The start-up routine, run in this process on the real main window and on test forms that
// fail while they are built: whatever happens, one error box at most and the result 0.
#include "ModalAnswers.h"
#include "StartUp.h"
#include "Unit1.h"

#include "Form.h"
#include "LayoutReader.h"
#include "Published.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

namespace {

// A form whose constructor throws something that is not an Exception.
class TThrowingForm : public TForm {
public:
    explicit TThrowingForm(TComponent* owner) : TForm(owner) { throw 42; }
};

// A form whose constructor raises an Exception of its own.
class TFailingForm : public TForm {
public:
    explicit TFailingForm(TComponent* owner) : TForm(owner) {
        throw Exception("TFailingForm: cannot be built.");
    }
};

// A form whose layout binds its button to a handler that the form does not publish.
class TBrokenForm : public TForm {
public:
    TButton* Button1 = nullptr;
    void Button1Click(TObject*) {}

    explicit TBrokenForm(TComponent* owner) : TForm(owner) {
        static const TPublishedTable table = TPublished<TBrokenForm>("TBrokenForm")
                                                 .Field("Button1", &TBrokenForm::Button1)
                                                 .Handler("Button1Click", &TBrokenForm::Button1Click);
        ReadLayout(*this, R"(
            TBrokenForm BrokenForm {
                Caption = "Broken"
                TButton Button1 {
                    Caption = "Open DBF file"
                    OnClick = Button5Click
                }
            })",
                   table);
    }
};

template <class F>
void expectOneBoxAfterStartUp(const char* expectedText) {
    ModalBoxes boxes;
    F* reference = nullptr;
    EXPECT_EQ(StartUp(reference), 0);
    EXPECT_EQ(reference, nullptr);
    ASSERT_EQ(boxes.Answered().size(), 1u);
    EXPECT_EQ(boxes.Answered()[0].text, QString::fromUtf8(expectedText));
    EXPECT_EQ(boxes.Answered()[0].title, QString::fromStdString(Application->Title()));
}

TEST(StartUp, SomethingThrownThatIsNotAnExceptionShowsAnEmptyErrorBoxAndReturnsZero) {
    expectOneBoxAfterStartUp<TThrowingForm>("");
}

TEST(StartUp, AnExceptionIsShownWithItsMessageAndReturnsZero) {
    expectOneBoxAfterStartUp<TFailingForm>("TFailingForm: cannot be built.");
}

TEST(StartUp, ALayoutThatNamesAMissingHandlerFailsWithAClearMessage) {
    expectOneBoxAfterStartUp<TBrokenForm>(
        "Layout of TBrokenForm: Button1.OnClick names the handler Button5Click, which "
        "TBrokenForm does not publish.");
}

TEST(StartUp, ClosingTheMainWindowEndsTheRunWithZero) {
    ModalBoxes boxes;
    bool closed = false;
    // Close the window the way its close button does, once it is on the screen.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (closed || Form1 == nullptr || !Form1->Widget()->isVisible()) return;
        EXPECT_EQ(Application->MainForm(), Form1);
        EXPECT_EQ(Form1->Owner(), Application);
        EXPECT_EQ(Form1->Caption(), "Form1");
        closed = Form1->Widget()->close();
    });
    closer.start(10);
    EXPECT_EQ(StartUp(Form1), 0);
    EXPECT_TRUE(closed);
    // The run ended: the main window is gone with everything the application owned, while
    // Qt still runs.
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(Application->MainForm(), nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_TRUE(boxes.Answered().empty());
}

}  // namespace
