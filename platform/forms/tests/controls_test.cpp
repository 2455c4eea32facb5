/*
 * Checks labels, edits, buttons, fonts and the form itself through both sides: values are set on
 * the platform's classes and read back from the Qt widgets beneath, or keys and clicks go to the
 * widgets and the classes are asked for the result. The fixture supplies a fresh form that is not
 * yet shown; tests that need focus, a window frame or real input show it themselves. Expected
 * bytes depend on GetACP, with code page 950 assumed whenever it is not 936.
 */
#include "Application.h"
#include "Button.h"
#include "CodePageText.h"
#include "Edit.h"
#include "EventLoop.h"
#include "Form.h"
#include "Graphics.h"
#include "Label.h"
#include "ModalAnswers.h"
#include "SysCodePage.h"

#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Types `text` into `widget` as key presses carrying the characters, as an input method
// does (QTest::keyClicks knows only ASCII).
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        // The character travels only in the event's text, with no key code. sendEvent delivers at
        // once, so the widget has handled the key when typeText returns. One event is sent per
        // UTF-16 unit, so a character outside the basic plane would arrive as two halves.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

QImage picture(TLabel& label) { return label.Widget()->grab().toImage(); }

// Counts the pixels that differ from the top left one, which is taken as the background. The
// corner must therefore be blank; smoothed edges of letters count as ink too.
int inkPixels(const QImage& image) {
    int ink = 0;
    const QRgb background = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != background;
    }
    return ink;
}

class Controls : public testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(10, 10, 400, 300);
    }
    // Makes a control owned by the form and placed in it, so the pointer stays valid until the
    // fixture drops the form. The parent is set here at once; a test that needs a control without
    // a parent has to build it by hand.
    template <class C>
    C* make(const char* name) {
        auto* c = new C(form.get());
        c->SetName(name);
        c->SetParent(form.get());
        return c;
    }
    std::unique_ptr<TForm> form;
};

TEST_F(Controls, LabelSizesItselfToItsCaption) {
    TLabel* label = make<TLabel>("Label1");
    // The size given here is deliberately not that of the text, so the checks below pass only if
    // setting the caption resizes the label.
    label->SetBounds(8, 8, 200, 50);
    label->SetCaption("Label1");
    const QFontMetrics metrics(label->Widget()->font());
    EXPECT_EQ(label->Width(), metrics.size(Qt::TextSingleLine, QStringLiteral("Label1")).width());
    EXPECT_EQ(label->Height(), metrics.height());
    EXPECT_EQ(label->Widget()->width(), label->Width());
    const int shortWidth = label->Width();
    label->SetCaption("A much longer caption than before");
    // The new caption has 33 characters against 6, over five times as many; asking for three times
    // leaves room for narrow letters.
    EXPECT_GT(label->Width(), 3 * shortWidth);
    EXPECT_EQ(label->Left(), 8);
}

TEST_F(Controls, LabelAmpersandUnderlinesTheNextCharacterAndTwoShowOne) {
    TLabel* plain = make<TLabel>("Plain");
    TLabel* marked = make<TLabel>("Marked");
    TLabel* doubled = make<TLabel>("Doubled");
    TLabel* single = make<TLabel>("Single");
    plain->SetCaption("Wx");
    marked->SetCaption("&Wx");
    doubled->SetCaption("a&&b");
    single->SetCaption("a&b");
    // The ampersand takes no room; its mark is drawn as an underline: more ink, same size.
    EXPECT_EQ(marked->Width(), plain->Width());
    // The two pictures show the same letters at the same width, so the additional ink can only
    // come from the underline.
    const QImage withMark = picture(*marked);
    const QImage without = picture(*plain);
    EXPECT_GT(inkPixels(withMark), inkPixels(without));
    // "&&" is one ampersand: as wide as the text "a&b" drawn literally.
    const QFontMetrics metrics(doubled->Widget()->font());
    EXPECT_EQ(doubled->Width(), metrics.size(Qt::TextSingleLine, QStringLiteral("a&b")).width());
    // A single ampersand marks the b and is not drawn, so the label is as wide as the text without
    // it.
    EXPECT_EQ(single->Width(), metrics.size(Qt::TextSingleLine, QStringLiteral("ab")).width());
    EXPECT_EQ(doubled->Caption(), "a&&b");  // the caption is kept as given
}

TEST_F(Controls, EditShowsItsTextLiterallyAndGivesTypedTextInTheCodePage) {
    TEdit* edit = make<TEdit>("Edit1");
    // The cast is unchecked and relies on TEdit using a QLineEdit as its widget.
    auto* line = static_cast<QLineEdit*>(edit->Widget());
    edit->SetText("a&b");
    EXPECT_EQ(line->text(), QStringLiteral("a&b"));

    form->Show();
    edit->SetFocus();
    line->clear();
    const QString typed = QString::fromUtf16(u"x中");
    typeText(line, typed);
    EXPECT_EQ(line->text(), typed);
    EXPECT_EQ(edit->Text(), FromUnicode(typed, GetACP()));
    // The line above compares with the converter's own result; this one names the bytes outright,
    // so a wrong conversion shared by both sides would still show.
    EXPECT_EQ(edit->Text(), GetACP() == 936 ? "x\xD6\xD0" : "x\xA4\xA4");
}

TEST_F(Controls, EditRefusesACharacterTheCodePageCannotHold) {
    TEdit* edit = make<TEdit>("Edit1");
    auto* line = static_cast<QLineEdit*>(edit->Widget());
    form->Show();
    edit->SetText("ok");
    // Puts the cursor after "ok", so a character that was wrongly taken would be appended and show
    // in the text.
    line->setCursorPosition(2);
    // Made before the typing, so that it is in place to answer the error box when the loop shows
    // it.
    const ModalBoxes boxes;
    typeText(line, QString::fromUtf16(u"ก"));
    ProcessPostedEvents();  // the error box is queued for the loop
    EXPECT_EQ(line->text(), QStringLiteral("ok"));
    EXPECT_EQ(edit->Text(), "ok");
    ASSERT_EQ(boxes.Answered().size(), 1u);
    EXPECT_EQ(boxes.Answered()[0].text,
              QStringLiteral("Edit1: U+0E01 cannot be written in code page %1; the input was not taken.")
                  .arg(GetACP()));
    QTest::keyClicks(line, QStringLiteral("!"));  // the box is gone and typing goes on
    EXPECT_EQ(edit->Text(), "ok!");
}

TEST_F(Controls, TabFollowsTabOrderAndSkipsLabels) {
    TButton* b1 = make<TButton>("B1");
    TEdit* e1 = make<TEdit>("E1");
    make<TLabel>("L1")->SetCaption("label");
    TButton* b2 = make<TButton>("B2");
    // Made in the order b1, e1, b2; the tab order asks for b2, b1, e1.
    b2->SetTabOrder(0);
    // Moving b2 to the front pushes b1 from 0 to 1 and e1 from 1 to 2; the label between them has
    // no number.
    EXPECT_EQ(b2->TabOrder(), 0);
    EXPECT_EQ(b1->TabOrder(), 1);
    EXPECT_EQ(e1->TabOrder(), 2);
    form->Show();
    // Focus and Tab work only in an active window, so the test stops here if the window does not
    // become active in time.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->Widget(), kPatienceMs));
    b2->SetFocus();
    std::vector<QWidget*> visited{QApplication::focusWidget()};
    // Three Tab presses from b2 go through b1 and e1 and back to b2, which shows both that the
    // chain closes and that the label is left out.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(visited, (std::vector<QWidget*>{b2->Widget(), b1->Widget(), e1->Widget(), b2->Widget()}));
}

TEST_F(Controls, TabOrderSetBeforeTheParentIsKept) {
    // Built without make, which would set the parent before the tab order. The 0 is held until
    // SetParent, and then puts this button ahead of First, which was there earlier.
    auto* late = new TButton(form.get());
    late->SetTabOrder(0);
    TButton* first = make<TButton>("First");
    late->SetParent(form.get());
    EXPECT_EQ(late->TabOrder(), 0);
    EXPECT_EQ(first->TabOrder(), 1);
}

TEST_F(Controls, FontsFollowTheParentUntilTheirOwnIsSet) {
    form->Font().SetHeight(-11);
    form->Font().SetName("MS Sans Serif");
    TButton* button = make<TButton>("B1");
    TLabel* label = make<TLabel>("L1");
    EXPECT_TRUE(button->ParentFont());
    EXPECT_EQ(button->Font(), form->Font());
    // Cuts the label loose from the form's font before it gets its own, while the button goes on
    // following.
    label->SetParentFont(false);
    label->Font().SetHeight(-24);
    // Font names are bytes in the current code page, like captions, so the name is spelled
    // differently for each.
    label->Font().SetName(GetACP() == 936 ? "\xD0\xC2\xBC\x9A\xC3\xF7\xF3\x77"
                                          : "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9");
    // Changed after the children exist, so this tests that a new form font is passed on to them
    // and not merely copied when they are made.
    form->Font().SetHeight(-13);
    EXPECT_EQ(button->Font().Height(), -13);  // followed the form
    EXPECT_EQ(label->Font().Height(), -24);   // kept its own
    EXPECT_EQ(button->Widget()->font().pixelSize(), 13);
    EXPECT_EQ(label->Widget()->font().pixelSize(), 24);
    // The layout's names are drawn with the fonts Debian ships.
    EXPECT_EQ(QFontInfo(label->Widget()->font()).family(), QStringLiteral("AR PL UMing TW"));
    EXPECT_EQ(QFontInfo(button->Widget()->font()).family(), QStringLiteral("DejaVu Sans"));
    button->Font().SetStyle(static_cast<TFontStyles>(TFontStyle::fsBold));
    EXPECT_FALSE(button->ParentFont());  // changing the font makes it the control's own
    EXPECT_TRUE(button->Widget()->font().bold());
}

// A negative height is the character height itself; a positive one the whole line.
TEST(Font, HeightsInPixels) {
    TFont font;
    font.SetHeight(-24);
    EXPECT_EQ(font.ToQFont().pixelSize(), 24);
    for (int cell : {13, 16, 30}) {
        font.SetHeight(cell);
        const QFont q = font.ToQFont();
        // Pixel sizes are whole numbers, so not every line height can be met exactly; one pixel
        // either way is allowed.
        EXPECT_NEAR(QFontMetrics(q).height(), cell, 1) << cell;
        // The line height includes space beyond the character height, so the pixel size has to
        // come out smaller than the cell.
        EXPECT_LT(q.pixelSize(), cell);
    }
    // 18 points are 18 * 96 / 72 = 24 pixels, kept as -24 because a size gives the character
    // height and not the line height.
    font.SetSize(18);  // points at 96 pixels per inch
    EXPECT_EQ(font.Height(), -24);
    EXPECT_EQ(font.Size(), 18);
}

TEST_F(Controls, FormBoundsAreTheOuterWindowsAndTheCaptionIsShown) {
    form->SetBounds(192, 132, 696, 480);
    form->SetCaption(GetACP() == 936 ? "\xBC\xF2" : "\xC2\xB2");
    form->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form->Widget(), kPatienceMs));
    // frameGeometry includes the window's frame, unlike geometry, and the frame is known only once
    // the window is on screen; hence the wait above.
    EXPECT_EQ(form->Widget()->frameGeometry(), QRect(192, 132, 696, 480));
    EXPECT_EQ(form->Widget()->windowTitle(), QString::fromUtf16(GetACP() == 936 ? u"简" : u"簡"));
}

TEST_F(Controls, ButtonCaptionAndClick) {
    TButton* button = make<TButton>("Button1");
    button->SetCaption("Open DBF file");
    int clicks = 0;
    TObject* sender = nullptr;
    button->SetOnClick([&](TObject* s) {
        ++clicks;
        sender = s;
    });
    form->Show();
    // The click is delivered before mouseClick returns, so the count and the sender can be checked
    // straight away.
    QTest::mouseClick(button->Widget(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sender, button);
    EXPECT_EQ(static_cast<QPushButton*>(button->Widget())->text(), QStringLiteral("Open DBF file"));
}

TEST_F(Controls, DisabledControlsDrawGreyedTextWhateverTheirFontColour) {
    TButton* button = make<TButton>("Button1");
    button->SetCaption("Post");
    form->Show();
    // Reads the colours from the palette instead of drawn pixels, so the button need not be
    // disabled: the Active group must carry the font's colour and the Disabled group a different
    // one.
    const QPalette palette = button->Widget()->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), ColorToQColor(button->Font().Color()));
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText),
              palette.color(QPalette::Active, QPalette::ButtonText));
}

}  // namespace
