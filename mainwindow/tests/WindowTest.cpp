// The main window as it is built from its stored layout, checked through the real widgets:
// its state at start, its tab order, the places, texts and fonts of its controls, the
// settings of its non-visual components, its icon, and an error box for a failing command.
#include "EventLoop.h"
#include "ModalAnswers.h"
#include "Unit1.h"

#include "Application.h"
#include "CodePageText.h"
#include "SysCodePage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QToolButton>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The Big5 bytes of the texts in the layout that are not ASCII.
const AnsiString kConvertCaption = "\xC2\xB2\xC2\xE0\xC1\x63";        // 簡轉繁
const AnsiString kMingFontName = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9";  // 新細明體

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(GetACP(), 950u) << "the tests run in the traditional Chinese code page";
        form = std::make_unique<TForm1>(Application);
    }
    void TearDown() override { form.reset(); }

    void showAndActivate() {
        form->Show();
        QWidget* window = form->Widget();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kPatienceMs));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kPatienceMs));
    }

    std::unique_ptr<TForm1> form;
};

// True when every character of `text` is drawn with a real glyph of some font, none of them
// the "missing character" box (glyph 0).
bool drawsEveryCharacter(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 index : run.glyphIndexes()) {
            if (index == 0) return false;
            ++glyphs;
        }
    }
    return glyphs == text.size();
}

TEST_F(MainWindow, StartsInItsInitialState) {
    showAndActivate();
    EXPECT_EQ(form->Caption(), "Form1");
    EXPECT_EQ(form->Widget()->windowTitle(), "Form1");
    EXPECT_EQ(form->Label1->Caption(), "Label1");
    EXPECT_EQ(form->Edit1->Text(), "Edit1");
    EXPECT_EQ(form->Label2->Caption(), "Label2");
    EXPECT_EQ(TableBaseName, "");

    // The grid has no data source: no rows, no columns.
    EXPECT_EQ(form->DBGrid1->DataSource(), nullptr);
    QAbstractItemModel* model = form->DBGrid1->View()->model();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->columnCount(), 0);

    // The navigator is on DataMain, which has no data set: all ten buttons shown, from left
    // to right in their order, and all disabled.
    EXPECT_EQ(form->DBNavigator1->DataSource(), form->DataMain);
    int previousX = -1;
    for (int b = 0; b < kNavigateButtonCount; ++b) {
        QToolButton* button = form->DBNavigator1->Button(static_cast<TNavigateBtn>(b));
        ASSERT_NE(button, nullptr) << "button " << b;
        EXPECT_TRUE(button->isVisible()) << "button " << b;
        EXPECT_FALSE(button->isEnabled()) << "button " << b;
        EXPECT_GT(button->x(), previousX) << "button " << b;
        previousX = button->x();
    }
}

TEST_F(MainWindow, TabMovesThroughTheControlsInTheirOrderSkippingTheLabels) {
    showAndActivate();
    const std::vector<std::pair<const char*, TWinControl*>> order = {
        {"Button1", form->Button1},           {"DBGrid1", form->DBGrid1}, {"Button2", form->Button2},
        {"DBNavigator1", form->DBNavigator1}, {"Button3", form->Button3}, {"Edit1", form->Edit1},
        {"Button4", form->Button4},           {"Button1", form->Button1}};
    form->Button1->SetFocus();
    ASSERT_TRUE(form->Button1->Focused());
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Tab);
        EXPECT_TRUE(order[i].second->Focused())
            << "after " << order[i - 1].first << ", Tab should reach " << order[i].first;
    }
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        EXPECT_EQ(order[i].second->TabOrder(), static_cast<int>(i)) << order[i].first;
    }
}

TEST_F(MainWindow, ControlsStandWhereTheLayoutPutsThem) {
    showAndActivate();
    struct Place {
        const char* name;
        TControl* control;
        QRect rect;
    };
    const Place places[] = {
        {"Button1", form->Button1, {39, 26, 98, 27}},
        {"DBGrid1", form->DBGrid1, {20, 65, 397, 248}},
        {"Button2", form->Button2, {202, 26, 72, 27}},
        {"DBNavigator1", form->DBNavigator1, {96, 336, 240, 25}},
        {"Button3", form->Button3, {464, 216, 75, 25}},
        {"Edit1", form->Edit1, {464, 184, 121, 21}},
        {"Button4", form->Button4, {352, 24, 75, 25}},
    };
    for (const Place& p : places) {
        EXPECT_EQ(p.control->Widget()->geometry(), p.rect) << p.name;
        EXPECT_EQ(p.control->Widget()->parentWidget(), form->Widget()) << p.name;
        EXPECT_TRUE(p.control->Widget()->isVisible()) << p.name;
    }

    // The labels stand at their places and size themselves to their captions in their fonts.
    for (TLabel* label : {form->Label1, form->Label2}) {
        QWidget* w = label->Widget();
        const QFontMetrics metrics(w->font());
        const QString caption = ToUnicode(label->Caption());
        EXPECT_EQ(w->width(), metrics.horizontalAdvance(caption)) << label->Name();
        EXPECT_EQ(w->height(), metrics.height()) << label->Name();
        EXPECT_EQ(QRect(label->Left(), label->Top(), label->Width(), label->Height()), w->geometry())
            << label->Name();
    }
    EXPECT_EQ(form->Label1->Widget()->pos(), QPoint(464, 168));
    EXPECT_EQ(form->Label2->Widget()->pos(), QPoint(168, 392));

    // The form: the outer window, frame included.
    EXPECT_EQ(QRect(form->Left(), form->Top(), form->Width(), form->Height()), QRect(192, 132, 696, 480));
    EXPECT_EQ(form->Widget()->frameGeometry(), QRect(192, 132, 696, 480));
}

TEST_F(MainWindow, TextsAreCodePageBytesDrawnAsChinese) {
    showAndActivate();
    EXPECT_EQ(form->Button1->Caption(), "Open DBF file");
    EXPECT_EQ(form->Button2->Caption(), "Query");
    EXPECT_EQ(form->Button3->Caption(), kConvertCaption);
    EXPECT_EQ(form->Button4->Caption(), "Table");

    auto* convert = qobject_cast<QPushButton*>(form->Button3->Widget());
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->text(), QString::fromUtf8("簡轉繁"));
    EXPECT_TRUE(drawsEveryCharacter(convert->text(), convert->font()));
    EXPECT_EQ(qobject_cast<QPushButton*>(form->Button1->Widget())->text(), "Open DBF file");
}

TEST_F(MainWindow, FontsAreTheLayoutsDrawnWithDebianFonts) {
    showAndActivate();
    // The form's font, which every control without its own uses.
    const std::vector<TControl*> plain = {form.get(),    form->Button1, form->Button2, form->Button3,
                                          form->Button4, form->Edit1,   form->Label1,  form->DBGrid1};
    for (TControl* control : plain) {
        const TFont& font = control->Font();
        EXPECT_EQ(font.Name(), "MS Sans Serif") << control->Name();
        EXPECT_EQ(font.Height(), -11) << control->Name();
        EXPECT_EQ(font.Charset(), ANSI_CHARSET) << control->Name();
        EXPECT_EQ(font.Color(), clWindowText) << control->Name();
        EXPECT_EQ(font.Style(), 0) << control->Name();
        const QFontInfo drawn(control->Widget()->font());
        EXPECT_EQ(drawn.family(), "DejaVu Sans") << control->Name();
        EXPECT_EQ(drawn.pixelSize(), 11) << control->Name();
    }
    EXPECT_TRUE(form->Button1->ParentFont());
    EXPECT_TRUE(form->Label1->ParentFont());
    EXPECT_FALSE(form->DBGrid1->ParentFont());

    const TFont& title = form->DBGrid1->TitleFont();
    EXPECT_EQ(title.Name(), "MS Sans Serif");
    EXPECT_EQ(title.Height(), -10);
    EXPECT_EQ(title.Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(title.Color(), clWindowText);
    EXPECT_EQ(title.Style(), 0);
    EXPECT_EQ(QFontInfo(form->DBGrid1->View()->horizontalHeader()->font()).pixelSize(), 10);

    // The mode label: 新細明體 at 24 pixels, drawn with AR PL UMing TW.
    EXPECT_FALSE(form->Label2->ParentFont());
    const TFont& mode = form->Label2->Font();
    EXPECT_EQ(mode.Name(), kMingFontName);
    EXPECT_EQ(mode.Height(), -24);
    EXPECT_EQ(mode.Charset(), ANSI_CHARSET);
    EXPECT_EQ(mode.Color(), clWindowText);
    EXPECT_EQ(mode.Style(), 0);
    const QFont drawn = form->Label2->Widget()->font();
    EXPECT_EQ(QFontInfo(drawn).family(), "AR PL UMing TW");
    EXPECT_EQ(QFontInfo(drawn).pixelSize(), 24);
    EXPECT_TRUE(drawsEveryCharacter(QString::fromUtf8("Label2 Table Query 簡轉繁"), drawn));

    EXPECT_EQ(form->Color(), clBtnFace);
    EXPECT_EQ(form->PixelsPerInch(), 96);
    EXPECT_EQ(form->TextHeight(), 13);
    EXPECT_FALSE(form->OldCreateOrder());
}

TEST_F(MainWindow, OwnsEveryComponentWithItsStoredSettings) {
    const std::vector<TComponent*> fields = {
        form->DataMain, form->TableMain, form->QueryPaper,   form->OpenDialog1, form->Button1,
        form->DBGrid1,  form->Button2,   form->DBNavigator1, form->Database1,   form->CvCode1,
        form->Label1,   form->Button3,   form->Edit1,        form->Button4,     form->Label2};
    const auto& published = TForm1Published().Fields();
    ASSERT_EQ(published.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        ASSERT_NE(fields[i], nullptr) << published[i].name;
        EXPECT_EQ(fields[i]->Name(), published[i].name);
        EXPECT_EQ(fields[i]->Owner(), form.get()) << published[i].name;
        EXPECT_EQ(form->FindComponent(published[i].name), fields[i]) << published[i].name;
    }
    EXPECT_EQ(form->ComponentCount(), 15);

    EXPECT_EQ(form->DataMain->DataSet(), nullptr);
    EXPECT_FALSE(form->TableMain->Active());
    EXPECT_EQ(form->TableMain->TableName(), "");
    EXPECT_EQ(form->TableMain->DatabaseName(), "");
    EXPECT_FALSE(form->QueryPaper->Active());
    EXPECT_EQ(form->QueryPaper->DatabaseName(), "aaa");
    EXPECT_TRUE(form->QueryPaper->RequestLive());
    EXPECT_EQ(form->QueryPaper->SQL().Count(), 0);
    EXPECT_EQ(form->Database1->DatabaseName(), "aaa");
    EXPECT_EQ(form->Database1->AliasName(), "dBASE Files");
    EXPECT_FALSE(form->Database1->LoginPrompt());
    EXPECT_EQ(form->Database1->SessionName(), "Default");
    EXPECT_FALSE(form->Database1->Connected());
    EXPECT_EQ(TDatabase::Find("aaa"), form->Database1);
    EXPECT_EQ(form->OpenDialog1->InitialDir(), "");
    EXPECT_EQ(form->OpenDialog1->Filter(), "");
    EXPECT_TRUE(form->DBNavigator1->ConfirmDelete());
    EXPECT_EQ(form->DBNavigator1->VisibleButtons(), kAllNavigateButtons);
    EXPECT_FALSE(form->DBGrid1->ReadOnly());
    // The conversion component is the program's own and works on the form's behalf.
    EXPECT_EQ(form->CvCode1->GBtoBIG5("\xBC\xF2\xD7\xAA\xB7\xB1"), kConvertCaption);
}

TEST_F(MainWindow, ButtonsRunTheirHandlers) {
    // Each button is clicked on a fresh window with no file chosen, where each handler does a
    // thing of its own: "Open DBF file" opens the file dialog (cancelled here); "Query" runs
    // the statement on the empty name; "簡轉繁" reads LWTM of the closed table; "Table" opens
    // a table without a name. A swapped binding shows another handler's trace.
    showAndActivate();
    struct Expected {
        TButton* button;
        const char* what;  // the dialog or error box its own handler opens
    };
    const Expected expected[] = {
        {form->Button1, "a file dialog"},
        {form->Button2, "QueryPaper: Invalid query: the table name \"\" is empty."},
        {form->Button3, "TableMain: Field 'LWTM' not found."},
        {form->Button4, "TableMain: No table name."},
    };
    for (const Expected& e : expected) {
        ModalBoxes boxes;
        std::vector<std::string> opened;
        boxes.AnswerOthersWith([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            opened.push_back(dialog != nullptr ? "a file dialog" : "another window");
            modal->close();
        });
        QTest::mouseClick(e.button->Widget(), Qt::LeftButton);
        ProcessPostedEvents();
        for (const ModalBoxes::Box& box : boxes.Answered()) opened.push_back(box.text.toStdString());
        EXPECT_EQ(opened, std::vector<std::string>{e.what}) << e.button->Name();
    }
    EXPECT_EQ(form->Caption(), "Form1") << "the cancelled dialog chose nothing";
    EXPECT_EQ(form->Label2->Caption(), "Label2") << "neither Query nor Table got through";
    const auto& handlers = TForm1Published().Handlers();
    ASSERT_EQ(handlers.size(), 4u);
    const char* names[] = {"Button1Click", "Button2Click", "Button3Click", "Button4Click"};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(handlers[i].name, names[i]);
}

TEST_F(MainWindow, AFailingCommandShowsOneErrorBoxAndTheWindowGoesOn) {
    showAndActivate();
    ModalBoxes boxes;
    int tableRuns = 0;
    // Test stand-ins for two commands: one that fails half-way, one that counts its runs.
    form->Button3->SetOnClick([&](TObject*) {
        form->Label1->SetCaption("half-way");
        throw Exception("Button3: failed on purpose.");
    });
    form->Button4->SetOnClick([&](TObject*) { ++tableRuns; });

    QTest::mouseClick(form->Button3->Widget(), Qt::LeftButton);
    ProcessPostedEvents();
    ASSERT_EQ(boxes.Answered().size(), 1u);
    EXPECT_EQ(boxes.Answered()[0].text, "Button3: failed on purpose.");
    EXPECT_EQ(boxes.Answered()[0].title, ToUnicode(Application->Title()));
    EXPECT_EQ(form->Label1->Caption(), "half-way");  // the steps before the failure stay done

    QTest::mouseClick(form->Button4->Widget(), Qt::LeftButton);
    QTest::mouseClick(form->Button3->Widget(), Qt::LeftButton);
    ProcessPostedEvents();
    EXPECT_EQ(tableRuns, 1);
    EXPECT_EQ(boxes.Answered().size(), 2u);
    EXPECT_TRUE(form->Widget()->isVisible());
}

TEST_F(MainWindow, CarriesItsIcon) {
    const QImage picture(QStringLiteral(":/gbbig5/gbbig5.xpm"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(32, 32));
    std::set<QRgb> colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QRgb pixel = picture.pixel(x, y);
            if (qAlpha(pixel) != 0) colours.insert(pixel);
        }
    }
    EXPECT_LE(colours.size(), 16u);
    EXPECT_GE(colours.size(), 4u);  // a picture, not a blank

    const QIcon icon = form->Widget()->windowIcon();
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              picture.convertToFormat(QImage::Format_ARGB32));
}

}  // namespace
