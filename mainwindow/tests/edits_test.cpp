// Records changed through the window, in the grid and with the navigator, end up in the
// .dbf file: read back by python3-dbfread, not by the program's own engine.
#include "CommandsWindow.h"

#include "DataSet.h"

namespace {

using Edits = CommandsWindow;
using Records = std::vector<std::pair<int, AnsiString>>;

}  // namespace

TEST_F(Edits, ACellTypedInTheGridIsWrittenToTheTableFile) {
    const std::string path = InAlias("paper.dbf");
    MakeTable(path, {"first", "second", "third"});
    Choose(path);
    Press(form->Button4);
    PressNavigator(TNavigateBtn::nbNext);
    TypeIntoGrid("LWTM", QStringLiteral("typed in the grid"));
    EXPECT_EQ(form->TableMain->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ReadTable(path), (Records{{1, "first"}, {2, "typed in the grid"}, {3, "third"}}));
    Press(form->Button3);
    EXPECT_EQ(form->Label1->Caption(), "typed in the grid");
}

TEST_F(Edits, TextTypedInTheQueryResultIsStoredInTheSystemCodePage) {
    // The tests run in code page 950: what the user types is stored as Big5.
    const std::string path = InAlias("paper.dbf");
    MakeTable(path, {"first", "second"});
    Choose(path);
    Press(form->Button2);
    TypeIntoGrid("LWTM", QStringLiteral("簡轉繁"));
    EXPECT_EQ(ReadTable(path), (Records{{1, "\xC2\xB2\xC2\xE0\xC1\x63"}, {2, "second"}}));
}

TEST_F(Edits, InsertEditPostAndDeleteWithTheNavigatorAreWrittenToTheTableFile) {
    const std::string path = Outside("paper.dbf");
    MakeTable(path, {"first", "second", "third"});
    Choose(path);
    Press(form->Button4);

    PressNavigator(TNavigateBtn::nbInsert);
    EXPECT_EQ(form->TableMain->State(), TDataSetState::dsInsert);
    EXPECT_TRUE(NavigatorEnabled(TNavigateBtn::nbPost));
    TypeIntoGrid("ID", QStringLiteral("4"));
    TypeIntoGrid("LWTM", QStringLiteral("inserted"));
    PressNavigator(TNavigateBtn::nbPost);
    EXPECT_EQ(form->TableMain->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(ReadTable(path), (Records{{1, "first"}, {2, "second"}, {3, "third"}, {4, "inserted"}}));

    PressNavigator(TNavigateBtn::nbFirst);
    PressNavigator(TNavigateBtn::nbEdit);
    EXPECT_EQ(form->TableMain->State(), TDataSetState::dsEdit);
    TypeIntoGrid("LWTM", QStringLiteral("edited"));
    PressNavigator(TNavigateBtn::nbPost);
    EXPECT_EQ(ReadTable(path), (Records{{1, "edited"}, {2, "second"}, {3, "third"}, {4, "inserted"}}));

    PressNavigator(TNavigateBtn::nbNext);
    PressNavigator(TNavigateBtn::nbDelete);  // the confirmation is answered with OK
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Delete record?"});
    EXPECT_EQ(ReadTable(path), (Records{{1, "edited"}, {3, "third"}, {4, "inserted"}}));
    Press(form->Button3);
    EXPECT_EQ(form->Label1->Caption(), "third");
}
