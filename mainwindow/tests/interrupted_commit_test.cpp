// A table whose new files a killed converter left half in place (the .cpg renamed, the table
// not): the window's Table and Query open it whole, the commit finished by the engine, and the
// window says so in an information box.
#include "CommandsWindow.h"

#include "Files.h"
#include "Process.h"
#include "TableCommit.h"

#include <unistd.h>

namespace {

using Records = std::vector<std::pair<int, AnsiString>>;

// Commits `temporaries` over `targets` (the table last) in a child that dies as it is about to
// rename the table, as a converter killed there would.
void CommitKilledBeforeTheTable(const std::vector<std::pair<std::string, std::string>>& files) {
    testsupport::TChildProcess converter([&] {
        TTableCommit commit(files.back().second);
        for (const auto& [temporary, target] : files) commit.Add(temporary, target);
        std::size_t renamed = 0;
        commit.SetHook([&](TCommitStep step, std::size_t) {
            if (step == TCommitStep::Rename && renamed++ == files.size() - 1) ::_exit(0);
            return 0;
        });
        commit.Run();
        return false;  // it got past the table's rename
    });
    const testsupport::TChildEnd end = converter.Wait();
    ASSERT_TRUE(end.ExitedWith(0)) << end.Describe();
}

TEST_F(CommandsWindow, ATableLeftHalfCommittedOpensWholeAndTheWindowSaysSo) {
    for (TButton* TForm1::*command : {&TForm1::Button4, &TForm1::Button2}) {
        const std::string path = InAlias("paper.dbf"), cpg = InAlias("paper.cpg");
        MakeTable(path, {"old 1", "old 2"});
        testsupport::WriteFile(cpg, "936");
        MakeTable(InAlias(".paper.dbf.new"), {"new 1", "new 2"});
        testsupport::WriteFile(InAlias(".paper.cpg.new"), "950");
        CommitKilledBeforeTheTable({{InAlias(".paper.cpg.new"), cpg}, {InAlias(".paper.dbf.new"), path}});
        ASSERT_EQ(testsupport::ReadFile(cpg), "950") << "half in place";
        ASSERT_TRUE(TableCommitPending(path));

        Choose(path);
        Press(form->*command);
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{
                                   path + ": an interrupted commit of the table's files was finished: "
                                          "paper.cpg and paper.dbf are the new ones."});
        EXPECT_EQ(CurrentLwtm(form->DataMain->DataSet()), "new 1");
        EXPECT_EQ(ReadTable(path), (Records{{1, "new 1"}, {2, "new 2"}}));
        EXPECT_FALSE(TableCommitPending(path));
        form->TableMain->Close();
        form->QueryPaper->Close();
    }
}

}  // namespace
