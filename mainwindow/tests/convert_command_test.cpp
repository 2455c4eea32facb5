// "簡轉繁" through the real window: which data set it reads, the texts it writes, and what it
// leaves when it cannot read the field.
#include "CommandsWindow.h"

#include "DataSet.h"

namespace {

using ConvertCommand = CommandsWindow;

// 简转繁 in GB2312, and 簡轉繁 in Big5.
const AnsiString kGb = "\xBC\xF2\xD7\xAA\xB7\xB1";
const AnsiString kBig5 = "\xC2\xB2\xC2\xE0\xC1\x63";

struct Case {
    const char* what;
    AnsiString stored;
    AnsiString converted;
};

const std::vector<Case> kCases = {
    {"the button's caption in GB2312", kGb, kBig5},
    {"ASCII only, an ampersand included", "Paper 42 & more", "Paper 42 & more"},
    {"ASCII around code pairs", "ID:" + kGb + " (1)", "ID:" + kBig5 + " (1)"},
    {"an empty field", "", ""},
};

std::vector<AnsiString> Stored() {
    std::vector<AnsiString> stored;
    for (const Case& c : kCases) stored.push_back(c.stored);
    return stored;
}

}  // namespace

TEST_F(ConvertCommand, ShowsEachRecordAsReadAndConverted) {
    MakeTable(InAlias("paper.dbf"), Stored());
    Choose(InAlias("paper.dbf"));
    for (TButton* mode : {form->Button4, form->Button2}) {
        Press(mode);
        SCOPED_TRACE(form->Label2->Caption());
        PressNavigator(TNavigateBtn::nbFirst);
        for (std::size_t i = 0; i < kCases.size(); ++i) {
            SCOPED_TRACE(kCases[i].what);
            Press(form->Button3);
            EXPECT_EQ(Hex(form->Label1->Caption()), Hex(kCases[i].stored));
            EXPECT_EQ(Hex(form->Edit1->Text()), Hex(kCases[i].converted));
            Press(form->Button3);  // again on the same record: the same two texts
            EXPECT_EQ(Hex(form->Edit1->Text()), Hex(kCases[i].converted));
            PressNavigator(TNavigateBtn::nbNext);
        }
    }
}

TEST_F(ConvertCommand, AFullFieldIsReadAndConvertedWhole) {
    AnsiString full;  // 127 code pairs: 254 bytes, the field's whole width
    AnsiString expected;
    while (full.size() < 254) {
        full += kGb;
        expected += kBig5;
    }
    full.resize(254);
    expected.resize(254);
    MakeTable(InAlias("paper.dbf"), {full});
    Choose(InAlias("paper.dbf"));
    Press(form->Button4);
    Press(form->Button3);
    EXPECT_EQ(Hex(form->Label1->Caption()), Hex(full));
    EXPECT_EQ(Hex(form->Edit1->Text()), Hex(expected));
    EXPECT_GT(form->Label1->Width(), 400);  // the label grows to show the whole text
}

TEST_F(ConvertCommand, ATableWithoutRecordsGivesTwoEmptyTexts) {
    MakeTable(InAlias("empty.dbf"), {});
    Choose(InAlias("empty.dbf"));
    for (TButton* mode : {form->Button4, form->Button2}) {
        form->Label1->SetCaption("before");
        form->Edit1->SetText("before");
        Press(mode);
        Press(form->Button3);
        EXPECT_EQ(form->Label1->Caption(), "");
        EXPECT_EQ(form->Edit1->Text(), "");
    }
}

TEST_F(ConvertCommand, BeforeTableOrQueryItShowsTheFieldErrorAndChangesNothing) {
    Press(form->Button3);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"TableMain: Field 'LWTM' not found."});
    EXPECT_EQ(form->Label1->Caption(), "Label1");
    EXPECT_EQ(form->Edit1->Text(), "Edit1");

    // A chosen file is not opened by choosing it: still nothing to read.
    MakeTable(InAlias("paper.dbf"), {kGb});
    Choose(InAlias("paper.dbf"));
    Press(form->Button3);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"TableMain: Field 'LWTM' not found."});
    EXPECT_EQ(form->Label1->Caption(), "Label1");
    EXPECT_EQ(form->Edit1->Text(), "Edit1");
}

TEST_F(ConvertCommand, AClosedDataSetKeepsThePreviousTexts) {
    MakeTable(InAlias("paper.dbf"), {kGb});
    Choose(InAlias("paper.dbf"));
    Press(form->Button4);
    Press(form->Button3);
    Choose(InAlias("paper.dbf"));  // closes the table in table mode
    Press(form->Button3);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"TableMain: Field 'LWTM' not found."});
    EXPECT_EQ(form->Label1->Caption(), kGb);
    EXPECT_EQ(form->Edit1->Text(), kBig5);

    // A query that failed is closed too.
    MakeTable(Outside("lonely.dbf"), {"lonely"});
    Press(form->Button2);
    Choose(Outside("lonely.dbf"));
    Press(form->Button2);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    Press(form->Button3);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"QueryPaper: Field 'LWTM' not found."});
    EXPECT_EQ(form->Edit1->Text(), kBig5);
}

TEST_F(ConvertCommand, ReadsTheDataSetTheModeLabelNames) {
    MakeTable(InAlias("paper.dbf"), {"table one", "table two", "table three"});
    MakeTable(InAlias("other.dbf"), {"other table"});
    Choose(InAlias("paper.dbf"));
    Press(form->Button2);
    PressNavigator(TNavigateBtn::nbNext);
    Press(form->Button4);  // the table is on its first record, the query on its second
    Press(form->Button3);
    EXPECT_EQ(form->Label1->Caption(), "table one");

    Press(form->Button2);
    PressNavigator(TNavigateBtn::nbLast);
    Press(form->Button3);
    EXPECT_EQ(form->Label1->Caption(), "table three");
    // A new file chosen in query mode: the query still shows, and is read, as it was.
    Choose(InAlias("other.dbf"));
    Press(form->Button3);
    EXPECT_EQ(form->Label1->Caption(), "table three");
    PressNavigator(TNavigateBtn::nbPrior);
    Press(form->Button3);
    EXPECT_EQ(form->Label1->Caption(), "table two");
    EXPECT_EQ(form->Edit1->Text(), "table two");
}
