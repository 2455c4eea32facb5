// "Open DBF file", "Table" and "Query" through the real window: the three modes and the moves
// between them, the names the query is given, and what a failing command leaves behind.
#include "CommandsWindow.h"

#include "Application.h"
#include "FileNames.h"

#include <QDir>

namespace {

using BrowseCommands = CommandsWindow;

// Each text stands at its own record number, "first" at 1 and "fourth" at 4, so a test can check a
// position either by RecNo or by the text under the cursor.
const std::vector<AnsiString> kFour = {"first", "second", "third", "fourth"};

}  // namespace

TEST_F(BrowseCommands, DialogStartsInTheProgramFolderWithTheDbfFilterOnEveryRun) {
    MakeTable(InAlias("paper.dbf"), kFour);
    const AnsiString programFolder = ExtractFilePath(Application->ExeName());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Both properties are overwritten before each run, so the values found afterwards must
        // have been set by that run's own command. Without this, run 1 could pass on what run 0
        // had left behind.
        form->OpenDialog1->SetInitialDir("/tmp/");
        form->OpenDialog1->SetFilter("All files|*");
        if (run == 0) {
            CancelDialog();
        } else {
            Choose(InAlias("paper.dbf"));
        }
        EXPECT_EQ(form->OpenDialog1->InitialDir(), programFolder);
        EXPECT_EQ(form->OpenDialog1->Filter(), "DBF File(*.dbf)|*.dbf");
        // The filter text holds one pair, a description and a pattern split by the bar, so the
        // dialog offers a single entry and "All files" is gone.
        EXPECT_EQ(dialogFilters.size(), 1);
        EXPECT_TRUE(dialogFilters.value(0).startsWith(QStringLiteral("DBF File(*.dbf)")))
            << dialogFilters.value(0).toStdString();
    }
    // The comparison goes through QDir because the program folder ends in a slash, and the two
    // paths may differ in that slash while naming the same folder.
    EXPECT_EQ(QDir(dialogFolder), QDir(QString::fromStdString(programFolder)));
    EXPECT_EQ(programFolder.back(), '/');
}

TEST_F(BrowseCommands, CancellingTheDialogChangesNothing) {
    MakeTable(InAlias("paper.dbf"), kFour);
    CancelDialog();
    EXPECT_EQ(form->Caption(), "Form1");
    EXPECT_EQ(form->TableMain->TableName(), "");

    Choose(InAlias("paper.dbf"));
    Press(form->Button4);
    PressNavigator(TNavigateBtn::nbNext);
    // This second cancel comes with a table open on record 2. Choosing a file in table mode closes
    // the table, so a cancel that took the same path would lose the open state, the record and the
    // grid's four rows.
    CancelDialog();
    EXPECT_EQ(form->Caption(), "paper");
    EXPECT_EQ(TableBaseName, "paper");
    EXPECT_EQ(form->TableMain->TableName(), InAlias("paper.dbf"));
    EXPECT_TRUE(form->TableMain->Active());
    EXPECT_EQ(form->TableMain->RecNo(), 2);
    EXPECT_EQ(form->Label2->Caption(), "Table");
    EXPECT_EQ(form->DataMain->DataSet(), form->TableMain);
    EXPECT_EQ(GridRows(), 4);
}

// Choosing stores the full path in TableMain and the base name in TableBaseName and the caption.
// Opening a data set, connecting the grid and setting the mode label are left to the "Table" and
// "Query" buttons.
TEST_F(BrowseCommands, ChoosingAFileAtTheStartOnlyNamesTheTable) {
    MakeTable(Outside("paper.dbf"), kFour);
    Choose(Outside("paper.dbf"));
    EXPECT_EQ(form->TableMain->TableName(), Outside("paper.dbf"));
    EXPECT_EQ(TableBaseName, "paper");
    EXPECT_EQ(form->Caption(), "paper");
    EXPECT_FALSE(form->TableMain->Active());
    EXPECT_FALSE(form->QueryPaper->Active());
    EXPECT_EQ(form->QueryPaper->SQL().Count(), 0);
    EXPECT_EQ(form->DataMain->DataSet(), nullptr);
    EXPECT_EQ(form->DBGrid1->DataSource(), nullptr);
    EXPECT_EQ(form->Label2->Caption(), "Label2");
    EXPECT_TRUE(NavigatorAllDisabled());
}

TEST_F(BrowseCommands, TableShowsTheChosenFile) {
    MakeTable(Outside("paper.dbf"), kFour);
    Choose(Outside("paper.dbf"));
    Press(form->Button4);
    EXPECT_TRUE(form->TableMain->Active());
    EXPECT_EQ(form->DataMain->DataSet(), form->TableMain);
    EXPECT_EQ(form->DBGrid1->DataSource(), form->DataMain);
    EXPECT_EQ(form->Label2->Caption(), "Table");
    EXPECT_EQ(GridRows(), 4);
    EXPECT_EQ(GridColumns(), 2);
    EXPECT_EQ(CurrentLwtm(form->TableMain), "first");
    // The cursor is on record 1 of 4, so there is nothing to go back to, while moving to the last
    // record is still possible.
    EXPECT_FALSE(NavigatorEnabled(TNavigateBtn::nbFirst));
    EXPECT_TRUE(NavigatorEnabled(TNavigateBtn::nbLast));
    EXPECT_FALSE(form->QueryPaper->Active());
}

TEST_F(BrowseCommands, ChoosingAFileInTableModeClosesTheTableUntilTableRunsAgain) {
    MakeTable(InAlias("a.dbf"), kFour);
    // This table has one record against the other's four, so the row count alone tells which of
    // the two is on show.
    MakeTable(InAlias("b.dbf"), {"only record of b"});
    Choose(InAlias("a.dbf"));
    Press(form->Button4);
    Choose(InAlias("b.dbf"));
    EXPECT_FALSE(form->TableMain->Active());
    EXPECT_EQ(form->Caption(), "b");
    EXPECT_EQ(form->Label2->Caption(), "Table");
    // The label still says "Table", but the data set behind the grid is closed, which leaves the
    // grid without rows or columns until Button4 opens the new file.
    EXPECT_EQ(GridRows(), 0);
    EXPECT_EQ(GridColumns(), 0);
    EXPECT_TRUE(NavigatorAllDisabled());

    Press(form->Button4);
    EXPECT_TRUE(form->TableMain->Active());
    EXPECT_EQ(GridRows(), 1);
    EXPECT_EQ(CurrentLwtm(form->TableMain), "only record of b");
    EXPECT_TRUE(NavigatorEnabled(TNavigateBtn::nbInsert));
}

TEST_F(BrowseCommands, ChoosingAFileInQueryModeKeepsTheResultUntilQueryRunsAgain) {
    MakeTable(InAlias("a.dbf"), kFour);
    MakeTable(InAlias("b.dbf"), {"only record of b"});
    Choose(InAlias("a.dbf"));
    Press(form->Button2);
    EXPECT_EQ(form->Label2->Caption(), "Query");
    EXPECT_EQ(form->DataMain->DataSet(), form->QueryPaper);
    EXPECT_EQ(form->DBGrid1->DataSource(), form->DataMain);
    EXPECT_FALSE(form->TableMain->Active());

    // In query mode the choice changes the caption, TableBaseName and the table's file, but not
    // the query. The statement is built from the base name when Button2 is pressed, so the old one
    // still names "a".
    Choose(InAlias("b.dbf"));
    EXPECT_EQ(form->Caption(), "b");
    EXPECT_EQ(TableBaseName, "b");
    EXPECT_TRUE(form->QueryPaper->Active());
    EXPECT_EQ(form->QueryPaper->SQL().Text(), "SELECT * FROM \"a\"\n");
    EXPECT_EQ(GridRows(), 4);
    EXPECT_EQ(CurrentLwtm(form->QueryPaper), "first");

    Press(form->Button2);
    // A count of 1 shows that the new statement replaced the old one. Had it been added below,
    // there would be two lines and the text would still begin with the query on "a".
    EXPECT_EQ(form->QueryPaper->SQL().Count(), 1);
    EXPECT_EQ(form->QueryPaper->SQL().Text(), "SELECT * FROM \"b\"\n");
    EXPECT_EQ(GridRows(), 1);
    EXPECT_EQ(CurrentLwtm(form->QueryPaper), "only record of b");
}

TEST_F(BrowseCommands, TableAgainKeepsItsRecordAndQueryAgainStartsAtTheFirst) {
    MakeTable(InAlias("paper.dbf"), kFour);
    Choose(InAlias("paper.dbf"));
    Press(form->Button4);
    PressNavigator(TNavigateBtn::nbNext);
    PressNavigator(TNavigateBtn::nbNext);
    // The table is already open on record 3, after two moves from record 1, and pressing the
    // button again must not reopen it, since that would return it to the first record.
    Press(form->Button4);
    EXPECT_EQ(form->TableMain->RecNo(), 3);
    EXPECT_EQ(CurrentLwtm(form->TableMain), "third");

    Press(form->Button2);
    PressNavigator(TNavigateBtn::nbLast);
    EXPECT_EQ(CurrentLwtm(form->QueryPaper), "fourth");
    // Unlike the table, the query is run afresh, so its cursor goes from record 4 back to record
    // 1.
    Press(form->Button2);
    EXPECT_EQ(form->QueryPaper->RecNo(), 1);
    EXPECT_EQ(CurrentLwtm(form->QueryPaper), "first");
    EXPECT_EQ(form->QueryPaper->SQL().Count(), 1);
}

TEST_F(BrowseCommands, TableToQueryAndBackFindsEachOnTheRecordWhereItWasLeft) {
    MakeTable(InAlias("paper.dbf"), kFour);
    Choose(InAlias("paper.dbf"));
    Press(form->Button4);
    PressNavigator(TNavigateBtn::nbNext);
    PressNavigator(TNavigateBtn::nbNext);

    // The switch changes which data set the window shows but leaves the table open, so the two
    // cursors move independently: the table waits on 3 while the query starts on 1.
    Press(form->Button2);
    EXPECT_TRUE(form->TableMain->Active());
    EXPECT_EQ(form->TableMain->RecNo(), 3);
    EXPECT_EQ(form->QueryPaper->RecNo(), 1);
    PressNavigator(TNavigateBtn::nbNext);
    EXPECT_EQ(form->QueryPaper->RecNo(), 2);

    Press(form->Button4);
    EXPECT_EQ(form->DataMain->DataSet(), form->TableMain);
    EXPECT_EQ(form->Label2->Caption(), "Table");
    EXPECT_EQ(form->TableMain->RecNo(), 3);
    EXPECT_TRUE(form->QueryPaper->Active());
    EXPECT_EQ(form->QueryPaper->RecNo(), 2);
    // The navigator now moves the table, not the query.
    PressNavigator(TNavigateBtn::nbNext);
    EXPECT_EQ(form->TableMain->RecNo(), 4);
    EXPECT_EQ(form->QueryPaper->RecNo(), 2);
}

TEST_F(BrowseCommands, TableAndQueryBeforeAnyFileShowAnErrorAndChangeNothing) {
    Press(form->Button4);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    EXPECT_FALSE(form->TableMain->Active());
    EXPECT_EQ(form->DataMain->DataSet(), nullptr);
    EXPECT_EQ(form->DBGrid1->DataSource(), nullptr);
    EXPECT_EQ(form->Label2->Caption(), "Label2");

    Press(form->Button2);
    // One box again, not two: TakeBoxes has already handed over the one from the "Table" press, so
    // each call counts the errors since the call before.
    EXPECT_EQ(TakeBoxes().size(), 1u);
    EXPECT_FALSE(form->QueryPaper->Active());
    // The statement is written before the query is opened, so it stays in SQL even though opening
    // failed. The data source and the label are switched after a successful opening, and so keep
    // their starting values.
    EXPECT_EQ(form->QueryPaper->SQL().Text(), "SELECT * FROM \"\"\n");
    EXPECT_EQ(form->DataMain->DataSet(), nullptr);
    EXPECT_EQ(form->Label2->Caption(), "Label2");
    EXPECT_TRUE(NavigatorAllDisabled());

    // The window goes on: a file chosen now shows.
    MakeTable(InAlias("paper.dbf"), kFour);
    Choose(InAlias("paper.dbf"));
    Press(form->Button2);
    EXPECT_EQ(form->Label2->Caption(), "Query");
    EXPECT_EQ(CurrentLwtm(form->QueryPaper), "first");
}

TEST_F(BrowseCommands, TableOnANameThatIsNoFileFailsAndKeepsWhatWasShown) {
    MakeTable(InAlias("paper.dbf"), kFour);
    Choose(InAlias("paper.dbf"));
    Press(form->Button2);
    Choose(Outside("typed but missing.dbf"));  // the dialog takes a name that is no file
    EXPECT_EQ(form->Caption(), "typed but missing");
    // Opening the table fails before the data source and the label are switched, so the earlier
    // query stays on show with its four rows.
    Press(form->Button4);
    const std::vector<std::string> errors = TakeBoxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("typed but missing"), std::string::npos) << errors[0];
    EXPECT_FALSE(form->TableMain->Active());
    EXPECT_EQ(form->DataMain->DataSet(), form->QueryPaper);
    EXPECT_EQ(form->Label2->Caption(), "Query");
    EXPECT_EQ(GridRows(), 4);
}

TEST_F(BrowseCommands, FailedQueryInQueryModeLeavesTheQueryClosedOnItsNewStatement) {
    MakeTable(InAlias("paper.dbf"), kFour);
    // This file is outside the alias folder, where the query looks up the base name, so choosing
    // it succeeds and running the query on it fails.
    MakeTable(Outside("lonely.dbf"), {"not in the alias folder"});
    Choose(InAlias("paper.dbf"));
    Press(form->Button2);
    Choose(Outside("lonely.dbf"));
    Press(form->Button2);
    const std::vector<std::string> errors = TakeBoxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("lonely"), std::string::npos) << errors[0];
    EXPECT_FALSE(form->QueryPaper->Active());
    EXPECT_EQ(form->QueryPaper->SQL().Text(), "SELECT * FROM \"lonely\"\n");
    // The window was already in query mode, so there is no earlier data set to fall back on. The
    // old result was closed to take the new statement, and the grid is left empty under the label
    // "Query".
    EXPECT_EQ(form->DataMain->DataSet(), form->QueryPaper);
    EXPECT_EQ(form->Label2->Caption(), "Query");
    EXPECT_EQ(GridRows(), 0);
    EXPECT_TRUE(NavigatorAllDisabled());
}

TEST_F(BrowseCommands, QueryWithoutTheAliasFailsAndKeepsTheTableShown) {
    MakeTable(InAlias("paper.dbf"), kFour);
    Choose(InAlias("paper.dbf"));
    Press(form->Button4);
    // The object is a named local, so it lives until the test ends and covers the press of
    // Button2. An unnamed temporary would be destroyed at the end of its own statement.
    const testsupport::TAliasFile none(Outside("none.ini"));
    Press(form->Button2);
    const std::vector<std::string> errors = TakeBoxes();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("dBASE Files"), std::string::npos) << errors[0];
    EXPECT_EQ(form->Label2->Caption(), "Table");
    EXPECT_EQ(form->DataMain->DataSet(), form->TableMain);
    EXPECT_EQ(GridRows(), 4);
}

TEST_F(BrowseCommands, AFileOutsideTheAliasFolderIsReadByTableAndNotByQuery) {
    // Two files share the base name "paper" but hold different texts. "Table" opens the full path
    // that was chosen, while "Query" passes on the base name alone and so reads the alias folder's
    // file.
    MakeTable(InAlias("paper.dbf"), {"the alias folder's paper"});
    MakeTable(Outside("paper.dbf"), {"the other folder's paper"});
    MakeTable(Outside("lonely.dbf"), {"lonely"});
    Choose(Outside("paper.dbf"));
    Press(form->Button4);
    EXPECT_EQ(CurrentLwtm(form->TableMain), "the other folder's paper");
    Press(form->Button2);
    EXPECT_EQ(CurrentLwtm(form->QueryPaper), "the alias folder's paper");

    Choose(Outside("lonely.dbf"));
    Press(form->Button4);
    EXPECT_EQ(CurrentLwtm(form->TableMain), "lonely");
    // The alias folder has no "lonely", so the query fails with one box and the table opened just
    // before stays on show.
    Press(form->Button2);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    EXPECT_EQ(form->Label2->Caption(), "Table");
    EXPECT_EQ(form->DataMain->DataSet(), form->TableMain);
}

// Each file of the alias folder holds its own base name, so that a query that reached another
// table than the one named would show it. The other files are there to be reached by mistake:
// a name cut at its first dot, space or quote, or read as SQL.
TEST_F(BrowseCommands, EachNameReachesExactlyItsOwnTable) {
    // The name is put between double quotes and each quote inside it is doubled, so say "hi"
    // becomes "say ""hi""". Undoubled, the last name would give "x" OR "1", where the table name
    // ends at x.
    const std::vector<std::pair<AnsiString, AnsiString>> cases = {
        {"a.b", "SELECT * FROM \"a.b\""},
        {"my papers", "SELECT * FROM \"my papers\""},
        {"select", "SELECT * FROM \"select\""},
        {"from", "SELECT * FROM \"from\""},
        {"say \"hi\"", "SELECT * FROM \"say \"\"hi\"\"\""},
        {"x\" OR \"1", "SELECT * FROM \"x\"\" OR \"\"1\""},
    };
    // A decoy's record starts with "decoy", so it can't equal an expected name. If a.b were cut at
    // its dot, for example, the query would show "decoy a" in place of "a.b".
    for (const char* decoy : {"a", "b", "my", "papers", "say", "hi", "x", "1", "OR"}) {
        MakeTable(InAlias(std::string(decoy) + ".dbf"), {AnsiString("decoy ") + decoy});
    }
    for (const auto& [name, statement] : cases) MakeTable(InAlias(name + ".dbf"), {name});

    for (const auto& [name, statement] : cases) {
        SCOPED_TRACE(name);
        ChooseInList(InAlias(""), name + ".dbf");
        EXPECT_EQ(form->Caption(), name);
        Press(form->Button4);
        EXPECT_EQ(CurrentLwtm(form->TableMain), name);
        Press(form->Button2);
        EXPECT_EQ(form->QueryPaper->SQL().Count(), 1);
        EXPECT_EQ(form->QueryPaper->SQL().Strings(0), statement);
        EXPECT_EQ(form->Label2->Caption(), "Query");
        EXPECT_EQ(CurrentLwtm(form->QueryPaper), name);
        // The conversion reads the data set on show, here the query, and puts the field's text in
        // Label1, so the name is checked once more by way of the window.
        Press(form->Button3);
        EXPECT_EQ(form->Label1->Caption(), name);
    }
    // Six names with three buttons each make 18 commands, and none of them may have raised an
    // error box.
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(BrowseCommands, AFileNamedDotDbfHasAnEmptyBaseNameThatNoQueryFinds) {
    MakeTable(Outside(".dbf"), {"hidden"});
    Choose(Outside(".dbf"));
    // Taking the extension off ".dbf" leaves nothing, so both the caption and the base name are
    // empty. "Table" still works because it opens the file by its full path.
    EXPECT_EQ(form->Caption(), "");
    EXPECT_EQ(TableBaseName, "");
    Press(form->Button4);
    EXPECT_EQ(CurrentLwtm(form->TableMain), "hidden");
    Press(form->Button2);
    EXPECT_EQ(TakeBoxes().size(), 1u);
    // The query failed before the mode was switched, so the window stays on the table that Button4
    // opened.
    EXPECT_EQ(form->Label2->Caption(), "Table");
}
