/*
 * Builds forms from layout text and checks the components created, the properties set, and the
 * fields and handlers bound to the form class. All tests start from kLayout: one reads it as it
 * stands, one replaces a piece of a copy for each expected error, and one adds a component of a
 * class it registers itself. The reading happens in the form's constructor, so errors surface
 * there as exceptions. Editing kLayout can break the search pieces and line numbers the error
 * cases depend on.
 */
#include "Button.h"
#include "DBGrid.h"
#include "DBNavigator.h"
#include "DataSource.h"
#include "Edit.h"
#include "Exception.h"
#include "Form.h"
#include "Label.h"
#include "LayoutClasses.h"
#include "LayoutReader.h"
#include "Published.h"
#include "SysCodePage.h"
#include "Table.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class TTestForm : public TForm {
public:
    // The members' null and zero initialisers have run before this body starts, so they cannot
    // overwrite what ReadLayout binds. If it throws, construction fails and no form is left
    // behind.
    TTestForm(TComponent* owner, std::string_view layout) : TForm(owner) {
        ReadLayout(*this, layout, published());
    }

    TButton* Button1 = nullptr;
    TLabel* Label1 = nullptr;
    TEdit* Edit1 = nullptr;
    TDataSource* DataMain = nullptr;
    TDBNavigator* DBNavigator1 = nullptr;
    // Counts its calls, so a test can tell that the layout's OnClick reached this very form.
    void Button1Click(TObject*) { ++clicks; }

    int clicks = 0;

private:
    // The table is built once, on first use, and shared by all forms of this class. That works
    // because it holds pointers to members, not to any one object. A name here must match the
    // component or handler name in the layout.
    static const TPublishedTable& published() {
        static const TPublishedTable table = TPublished<TTestForm>("TTestForm")
                                                 .Field("Button1", &TTestForm::Button1)
                                                 .Field("Label1", &TTestForm::Label1)
                                                 .Field("Edit1", &TTestForm::Edit1)
                                                 .Field("DataMain", &TTestForm::DataMain)
                                                 .Field("DBNavigator1", &TTestForm::DBNavigator1)
                                                 .Handler("Button1Click", &TTestForm::Button1Click);
        return table;
    }
};

const std::string kLayout = R"(# A small form with one of each kind of value.
TTestForm Form1 {
    Left = 192
    Top = 132
    Width = 300
    Height = 200
    Caption = "Form1"
    Color = clBtnFace
    Font.Charset = ANSI_CHARSET
    Font.Color = clWindowText
    Font.Height = -11
    Font.Name = "MS Sans Serif"
    Font.Style = []
    OldCreateOrder = false
    TDBNavigator DBNavigator1 {
        Left = 10
        Top = 100
        Width = 240
        Height = 25
        DataSource = DataMain      # named before it is made
        VisibleButtons = [nbFirst, nbPrior, nbNext, nbLast]
        TabOrder = 1
    }
    TButton Button1 {
        Left = 39
        Top = 26
        Width = 98
        Height = 27
        Caption = "\u{7C21}轉繁"
        TabOrder = 0
        OnClick = Button1Click
    }
    TLabel Label1 {
        Left = 168
        Top = 60
        Caption = "Label \"2\""
        ParentFont = false
        Font.Height = -24
        Font.Name = "新細明體"
        Font.Style = [fsBold]
    }
    TEdit Edit1 {
        Text = "Edit1"
    }
    TDataSource DataMain {
    }
    TTable Unpublished {
    }
}
)";

// Text from the layout ends up in the system's code page, so the expected bytes depend on it. Code
// page 936 takes the GBK bytes; every other one takes the Big5 bytes.
AnsiString big5OrGbk(const char* big5, const char* gbk) { return GetACP() == 936 ? gbk : big5; }

TEST(Layout, CreatesSetsAndBinds) {
    TTestForm form(nullptr, kLayout);
    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Caption(), "Form1");
    EXPECT_EQ(form.Left(), 192);
    EXPECT_EQ(form.Width(), 300);
    EXPECT_EQ(form.Color(), clBtnFace);
    EXPECT_EQ(form.Font().Charset(), ANSI_CHARSET);
    EXPECT_EQ(form.Font().Name(), "MS Sans Serif");

    ASSERT_NE(form.Button1, nullptr);
    EXPECT_EQ(form.Button1->Name(), "Button1");
    EXPECT_EQ(form.Button1->Owner(), &form);
    EXPECT_EQ(form.Button1->Parent(), &form);
    EXPECT_EQ(form.Button1->Caption(), big5OrGbk("\xC2\xB2\xC2\xE0\xC1\x63", "\xBA\x86\xDE\x44\xB7\xB1"));
    EXPECT_EQ(form.Button1->Height(), 27);
    // Button1 sets no font of its own and so shows the form's, whereas Label1 turns ParentFont off
    // and keeps its own.
    EXPECT_EQ(form.Button1->Font(), form.Font());  // the parent's
    QTest::mouseClick(form.Button1->Widget(), Qt::LeftButton);
    EXPECT_EQ(form.clicks, 1);

    ASSERT_NE(form.Label1, nullptr);
    EXPECT_EQ(form.Label1->Caption(), "Label \"2\"");
    EXPECT_FALSE(form.Label1->ParentFont());
    EXPECT_EQ(form.Label1->Font().Height(), -24);
    EXPECT_EQ(form.Label1->Font().Name(),
              big5OrGbk("\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", "\xD0\xC2\xBC\x9A\xC3\xF7\xF3\x77"));
    EXPECT_EQ(form.Label1->Font().Style(), static_cast<TFontStyles>(TFontStyle::fsBold));

    EXPECT_EQ(form.Edit1->Text(), "Edit1");
    // The reference comes before its target in the text, so it can only be resolved once the later
    // component exists.
    EXPECT_EQ(form.DBNavigator1->DataSource(), form.DataMain);
    // The four named buttons are bits 0 to 3 of the set.
    EXPECT_EQ(form.DBNavigator1->VisibleButtons(), 0b1111);
    EXPECT_EQ(form.DBNavigator1->TabOrder(), 1);
    EXPECT_EQ(form.Button1->TabOrder(), 0);
    // A component without a published field is still created and can be found by name. The
    // reverse, a published field without a component, is an error, as the Edit2 case below shows.
    EXPECT_NE(dynamic_cast<TTable*>(form.FindComponent("Unpublished")), nullptr);
}

struct Mismatch {
    const char* find;     // a piece of kLayout ...
    const char* replace;  // ... and what it becomes
    // The whole expected text, compared exactly. %CP% in it stands for the code page in use when
    // the test runs.
    const char* message;
};

TEST(Layout, EachMismatchIsAClearError) {
    const Mismatch cases[] = {
        {"OnClick = Button1Click", "OnClick = Button5Click",
         "Layout of TTestForm: Button1.OnClick names the handler Button5Click, which TTestForm does not "
         "publish."},
        {"TButton Button1", "TButon Button1",
         "Layout of TTestForm: Button1 is of class TButon, which is not registered."},
        {"Caption = \"Form1\"", "Captoin = \"Form1\"",
         "Layout of TTestForm: Form1.Captoin is not a property of TForm."},
        {"Left = 39", "Left = \"39\"", "Layout of TTestForm: Button1.Left takes an integer, not a string."},
        {"ParentFont = false", "ParentFont = False",
         "Layout of TTestForm: Label1.ParentFont takes a boolean, not an identifier."},
        {"Color = clBtnFace", "Color = clBtnFase",
         "Layout of TTestForm: Form1.Color takes one of clBlack, clMaroon, clGreen, clNavy, clGray, "
         "clSilver, "
         "clRed, clBlue, clWhite, clWindow, clWindowText, clBtnFace, clBtnText, clHighlight, clHighlightText "
         "or an integer, not clBtnFase."},
        {"Style = [fsBold]", "Style = [fsBold, fsHeavy]",
         "Layout of TTestForm: Label1.Font.Style takes a set of fsBold, fsItalic, fsUnderline, fsStrikeOut, "
         "not fsHeavy."},
        {"DataSource = DataMain", "DataSource = DataMain2",
         "Layout of TTestForm: DBNavigator1.DataSource names DataMain2, which Form1 does not own."},
        {"DataSource = DataMain", "DataSource = Unpublished",
         "Layout of TTestForm: DBNavigator1.DataSource names Unpublished, which is not a TDataSource."},
        {"TEdit Edit1", "TEdit Edit2",
         "Layout of TTestForm: TTestForm publishes the field Edit1, which the layout does not create."},
        {"TEdit Edit1 {\n        Text", "TLabel Edit1 {\n        Caption",
         "Layout of TTestForm: Edit1 is a TLabel, but TTestForm publishes it as a TEdit."},
        {"TTable Unpublished", "TLabel Button1",
         "Layout of TTestForm: Button1: A component named Button1 already exists."},
        {"TTestForm Form1", "TForm2 Form1",
         "Layout of TTestForm: the layout describes a TForm2, not a TTestForm."},
        {"Caption = \"Label \\\"2\\\"\"", "Caption = \"\xE0\xB8\x81\"",
         "Layout of TTestForm: Label1.Caption holds U+0E01, which code page %CP% cannot hold."},
        // Syntax errors name the line.
        {"Top = 132", "Top 132", "Layout of TTestForm, line 4: expected '=' after Top."},
        {"Top = 132", "Top = ", "Layout of TTestForm, line 4: expected a value after Top =."},
        {"Caption = \"Form1\"", "Caption = \"Form1",
         "Layout of TTestForm, line 7: the string is not closed on its line."},
        {"Caption = \"Form1\"", "Caption = \"Fo\\qrm1\"",
         "Layout of TTestForm, line 7: unknown escape \\q in a string."},
        {"Style = []", "Style = [fsBold",
         "Layout of TTestForm, line 13: expected ']' to close the set of Font.Style."},
        {"TTestForm Form1 {", "TTestForm Form1",
         "Layout of TTestForm, line 3: expected '{' after TTestForm Form1."},
    };
    for (const Mismatch& c : cases) {
        std::string layout = kLayout;
        const auto at = layout.find(c.find);
        // A piece that no longer occurs in kLayout ends the whole test here; otherwise replace()
        // would throw for a position past the end.
        ASSERT_NE(at, std::string::npos) << c.find;
        layout.replace(at, std::string(c.find).size(), c.replace);
        std::string expected = c.message;
        if (const auto cp = expected.find("%CP%"); cp != std::string::npos) {
            // The 4 is the length of "%CP%". Under code page 950 the message then reads "which
            // code page 950 cannot hold".
            expected.replace(cp, 4, std::to_string(GetACP()));
        }
        try {
            TTestForm form(nullptr, layout);
            // Reached only when the constructor accepted the altered layout. This failure is not
            // fatal, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.replace;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), expected);
        }
    }
}

TEST(Layout, TheRegistryIsOpenToTheProgramsOwnClasses) {
    class TGadget : public TComponent {
    public:
        using TComponent::TComponent;
        void SetSpeed(int v) { speed = v; }
        int speed = 0;
    };
    // Registration must come before the form is built, since the constructor reads the layout at
    // once. The registry is not passed to the form; both reach the same one.
    LayoutClasses().Register<TGadget>("TGadget", "TComponent").Integer("Speed", &TGadget::SetSpeed);
    std::string layout = kLayout;
    // The last closing brace in kLayout is the form's own, so inserting before it places the
    // gadget inside the form. The value is written in hexadecimal: 0x10 is read as 16.
    layout.insert(layout.rfind('}'), "    TGadget Gadget1 {\n        Speed = 0x10\n    }\n");
    TTestForm form(nullptr, layout);
    // TTestForm publishes no field for the gadget, so it is looked up by name.
    auto* gadget = dynamic_cast<TGadget*>(form.FindComponent("Gadget1"));
    ASSERT_NE(gadget, nullptr);
    EXPECT_EQ(gadget->speed, 16);
}

}  // namespace
