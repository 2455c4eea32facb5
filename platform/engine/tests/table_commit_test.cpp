// A table's files committed as one step: the whole new set in place; a step that fails at
// any point leaves the old set (or, once every file is renamed, the new one), on the system's
// own refusals too (a sticky folder, an immutable file, a full disk); a record found beside a
// table is taken over when the table opens, and the engine says what it did; a live commit is
// never taken over.
#include "CommitRecord.h"
#include "CommitScenarios.h"
#include "DbfTable.h"
#include "EngineErrors.h"
#include "EngineNotices.h"
#include "Files.h"
#include "MessageOf.h"
#include "Process.h"
#include "SmallFileSystem.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace committest;
using namespace testsupport;
using testsupport::messageOf;

namespace {

const TScenario kScenarios[] = {TScenario::NewSet, TScenario::OverExisting, TScenario::InPlace};

int Before(TScenario scenario) { return scenario == TScenario::NewSet ? -1 : 1; }

TEST(Commit, PutsTheWholeNewSetInPlaceAndLeavesNothingBehind) {
    for (TScenario scenario : kScenarios) {
        SCOPED_TRACE(ScenarioName(scenario));
        TTempDir dir;
        const TSet set = SetIn(dir.Path(), "paper");
        if (Before(scenario) > 0) WriteSet(set, Before(scenario));
        CommitGeneration(set, 2, scenario);
        const TSeen seen = ReadSet(set);
        EXPECT_TRUE(seen.Whole() && seen.table == 2) << seen.Describe();
        EXPECT_EQ(CommitLeftovers(dir.Path()), std::vector<std::string>{});
        EXPECT_FALSE(TableCommitPending(set.table));
    }
}

// Every step made to fail in turn, as its system call would (EIO): until the last rename the
// old set stays and Run says which file failed; after it, the new set is in place, and what
// the commit could not remove is removed by the next open.
TEST(Commit, AStepThatFailsLeavesTheOldSetOrTheWholeNewOne) {
    for (TScenario scenario : kScenarios) {
        SCOPED_TRACE(ScenarioName(scenario));
        const std::vector<TKillPoint> steps = CommitSteps(scenario);
        for (std::size_t failAt = 0; failAt < steps.size(); ++failAt) {
            SCOPED_TRACE("failing " + steps[failAt].Describe());
            TTempDir dir;
            const TSet set = SetIn(dir.Path(), "paper");
            if (Before(scenario) > 0) WriteSet(set, Before(scenario));
            std::size_t call = 0;
            const std::string message = messageOf([&] {
                CommitGeneration(set, 2, scenario,
                                 [&](TCommitStep, std::size_t) { return call++ == failAt ? EIO : 0; });
            });
            const TCommitStep step = steps[failAt].step;
            const bool done = step == TCommitStep::SyncRenames || step == TCommitStep::RemoveKept ||
                              step == TCommitStep::RemoveRecord;
            if (done) {
                EXPECT_EQ(message, "(no exception)");
            } else {
                EXPECT_NE(message.find("Input/output error"), std::string::npos) << message;
                const bool said = message.find("nothing was replaced") != std::string::npos ||
                                  message.find("the table's files are as they were") != std::string::npos;
                EXPECT_TRUE(said) << message;
            }
            TNoticeLog notices;
            const TSeen seen = ReadSet(set);
            EXPECT_TRUE(seen.Whole()) << seen.Describe();
            EXPECT_EQ(seen.table, done ? 2 : Before(scenario)) << seen.Describe();
            EXPECT_EQ(CommitLeftovers(dir.Path()), std::vector<std::string>{});
        }
    }
}

// The message of the Exception that `action` raises in a child that has given up root for
// the user `uid` (see messageOf), or what went wrong there.
std::string MessageAsUser(uid_t uid, const std::function<void()>& action) {
    TPipe message;
    TChildProcess child([&] {
        SetEngineNoticeHandler([](const AnsiString&) {});
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) return message.SendText("(cannot become the user)");
        return message.SendText(messageOf(action));
    });
    message.CloseWriteEnd();
    const std::string said = message.ReceiveAll();
    const TChildEnd end = child.Wait();
    return end.ExitedWith(0) ? said : "(the child ended with " + end.Describe() + ")";
}

// A shared folder (1777) where the table belongs to another user: the memo file and the .cpg
// are renamed, the table's rename is refused, and the two are put back.
TEST(Commit, ARenameRefusedInAStickyFolderPutsTheRenamedFilesBack) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
    TTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string shared = dir.Folder("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const TSet set = SetIn(shared, "paper");
    WriteSet(set, 1);
    const uid_t nobody = 65534;
    for (const std::string& f : {set.table, set.memo, set.cpg}) ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
    ASSERT_EQ(::chown(set.memo.c_str(), nobody, nobody), 0);
    ASSERT_EQ(::chown(set.cpg.c_str(), nobody, nobody), 0);  // the table stays root's
    const std::string message =
        MessageAsUser(nobody, [&] { CommitGeneration(set, 2, TScenario::OverExisting); });
    EXPECT_EQ(
        message,
        set.table +
            ": cannot put the new file in place: Operation not permitted; the table's files are as they "
            "were");
    const TSeen seen = ReadSet(set);
    EXPECT_TRUE(seen.Whole() && seen.table == 1) << seen.Describe();
    EXPECT_EQ(CommitLeftovers(shared), std::vector<std::string>{});
}

// chattr +i: an immutable table cannot be taken to be replaced (nothing is done); an
// immutable .cpg is kept by a copy (no hard link to it can be made), refuses its rename, and
// the memo file renamed before it is put back.
TEST(Commit, AnImmutableFileIsNeverHalfReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "chattr +i needs root";
    for (const char* which : {"table", "cpg"}) {
        SCOPED_TRACE(which);
        TTempDir dir;
        const TSet set = SetIn(dir.Path(), "paper");
        WriteSet(set, 1);
        const std::string& frozen = std::string(which) == "table" ? set.table : set.cpg;
        if (RunProcess("chattr", {"+i", frozen}).status != 0)
            GTEST_SKIP() << "this file system has no chattr +i";
        const std::string message = messageOf([&] { CommitGeneration(set, 2, TScenario::OverExisting); });
        RunProcess("chattr", {"-i", frozen});
        EXPECT_NE(message.find(frozen + ": "), std::string::npos) << message;
        EXPECT_NE(message.find("Operation not permitted"), std::string::npos) << message;
        const TSeen seen = ReadSet(set);
        EXPECT_TRUE(seen.Whole() && seen.table == 1) << seen.Describe();
        EXPECT_EQ(CommitLeftovers(dir.Path()), std::vector<std::string>{});
    }
}

// A file system filled up once the new files are written: the record cannot be written, and
// nothing is replaced.
TEST(Commit, AFullDiskReplacesNothing) {
    TTempDir dir;
    const TSmallFileSystem small(dir, "256k");
    if (!small.Unavailable().empty()) GTEST_SKIP() << small.Unavailable();
    const TSet set = SetIn(small.Path(), "paper");
    WriteSet(set, 1);
    // Generation 2's temporaries written, then the rest of the file system filled.
    const std::string message = messageOf([&] {
        CommitGeneration(set, 2, TScenario::OverExisting, [&](TCommitStep step, std::size_t) {
            if (step == TCommitStep::SyncFile) small.Fill();
            return 0;
        });
    });
    EXPECT_NE(message.find("No space left on device; nothing was replaced"), std::string::npos) << message;
    const TSeen seen = ReadSet(set);
    EXPECT_TRUE(seen.Whole() && seen.table == 1) << seen.Describe();
    EXPECT_EQ(CommitLeftovers(small.Path()), std::vector<std::string>{});
}

// The record of a commit killed half-way through its renames is taken over when the table
// opens, forward, or back when the commit was rolling back; the engine says which.
TEST(Commit, OpeningATableFinishesOrRollsBackWhatAKilledCommitLeftAndSaysSo) {
    const std::vector<TKillPoint> steps = CommitSteps(TScenario::OverExisting);
    int firstRename = -1, tableRename = -1;
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].step == TCommitStep::Rename)
            (firstRename < 0 ? firstRename : tableRename) = static_cast<int>(i);
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "back");
        TTempDir dir;
        const TSet set = SetIn(dir.Path(), "paper");
        WriteSet(set, 1);
        TKillPoint point;
        ASSERT_TRUE(forward
                        ? KillCommitAt(set, 2, TScenario::OverExisting, firstRename + 1, point)
                        : KillCommitAt(set, 2, TScenario::OverExisting, tableRename + 3, point, tableRename));
        ASSERT_TRUE(TableCommitPending(set.table));
        TNoticeLog notices;
        auto table = TDbfTable::Open(set.table);
        EXPECT_EQ(table->FieldText(table->Record(0), 1), forward ? "g2" : "g1");
        EXPECT_EQ(table->FieldText(table->Record(0), 2).substr(0, 7), forward ? "memo g2" : "memo g1");
        EXPECT_EQ(notices.Seen(),
                  std::vector<std::string>{
                      set.table + ": an interrupted commit of the table's files was " +
                      (forward ? "finished: paper.dbt, paper.cpg and paper.dbf are the new ones."
                               : "rolled back: paper.dbt, paper.cpg and paper.dbf are as they "
                                 "were before it.")});
        EXPECT_EQ(ReadFile(set.cpg), forward ? "g2\n" : "g1\n");
        EXPECT_EQ(CommitLeftovers(dir.Path()), std::vector<std::string>{});
    }
}

// A record cut short (written by hand here, as a power cut could leave one on a disk that lies
// about its writes) is removed when the table opens, with a notice, and the files are left.
TEST(Commit, ADamagedRecordIsRemovedAndTheFilesLeftAsTheyAre) {
    TCommitRecord record;
    record.files = {{".paper.dbt.new", "paper.dbt", ".paper.dbt.commit-old", 1, 2},
                    {".paper.dbf.new", "paper.dbf", ".paper.dbf.commit-old", 1, 3}};
    const std::string whole = FormatCommitRecord(record);
    for (std::size_t cut : {std::size_t(0), std::size_t(10), whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE("cut to " + std::to_string(cut));
        TTempDir dir;
        const TSet set = SetIn(dir.Path(), "paper");
        WriteSet(set, 1);
        WriteFile(dir.File(".paper.dbf.commit"), whole.substr(0, cut));
        TNoticeLog notices;
        const TSeen seen = ReadSet(set);
        EXPECT_TRUE(seen.Whole() && seen.table == 1) << seen.Describe();
        EXPECT_EQ(notices.Seen(),
                  std::vector<std::string>{set.table +
                                           ": the commit record .paper.dbf.commit beside it was damaged "
                                           "and has been removed; its commit had not begun to replace "
                                           "files, so the table's files are as they were."});
        EXPECT_FALSE(TableCommitPending(set.table));
    }
}

// A child committing generation 2 that stops before its hook's call `stopAt` (constructed
// once it has) and goes on when resumed.
class TPausedCommit {
public:
    TPausedCommit(const TSet& set, TScenario scenario, int stopAt)
        : child_([&] {
              SetEngineNoticeHandler([](const AnsiString&) {});
              int call = 0;
              CommitGeneration(set, 2, scenario, [&](TCommitStep, std::size_t) {
                  if (call++ == stopAt && (!stopped_.Send() || !resume_.Receive())) ::_exit(3);
                  return 0;
              });
          }) {
        if (!stopped_.Receive()) throw std::runtime_error("the commit ended before it got to its stop");
    }
    // Lets it go on; how it ended.
    TChildEnd Resume() {
        if (!resume_.Send()) return child_.Kill(SIGKILL);
        return child_.Wait();
    }

private:
    TPipe stopped_, resume_;
    TChildProcess child_;
};

// A live commit is never taken over, though it has renamed the memo file and not the table:
// over an existing table, which it holds, an open is refused after a short wait; a new set is
// opened once the commit is done (an open meanwhile waits for it).
TEST(Commit, ALiveCommitIsNeverTakenOver) {
    {
        SCOPED_TRACE(ScenarioName(TScenario::OverExisting));
        TTempDir dir;
        const TSet set = SetIn(dir.Path(), "paper");
        WriteSet(set, 1);
        const std::vector<TKillPoint> steps = CommitSteps(TScenario::OverExisting);
        int memoRenamed = 0;
        while (steps[memoRenamed].step != TCommitStep::Rename) ++memoRenamed;
        TPausedCommit paused(set, TScenario::OverExisting, memoRenamed + 1);
        EXPECT_EQ(messageOf([&] { TDbfTable::Open(set.table); }),
                  set.table + ": another program is replacing the table; try again when it is done");
        EXPECT_NE(ReadFile(set.memo).find("memo g2"), std::string::npos)
            << "the commit's own state, untouched";
        EXPECT_EQ(ReadFile(set.cpg), "g1\n");
        EXPECT_TRUE(paused.Resume().ExitedWith(0));
        const TSeen seen = ReadSet(set);
        EXPECT_TRUE(seen.Whole() && seen.table == 2) << seen.Describe();
    }
    {
        SCOPED_TRACE(ScenarioName(TScenario::NewSet));
        TTempDir dir;
        const TSet set = SetIn(dir.Path(), "paper");
        const std::vector<TKillPoint> steps = CommitSteps(TScenario::NewSet);
        int tableRename = 0;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].step == TCommitStep::Rename) tableRename = static_cast<int>(i);
        TPausedCommit paused(set, TScenario::NewSet, tableRename + 1);  // all renamed
        TSeen seen;
        std::thread reader([&] { seen = ReadSet(set); });  // waits for the record to go
        EXPECT_TRUE(paused.Resume().ExitedWith(0));
        reader.join();
        EXPECT_TRUE(seen.Whole() && seen.table == 2) << seen.Describe();
    }
}

// A user who may not write the table cannot take over what a killed commit left: the open is
// refused, saying why, and nothing is touched; a user who may then finishes it.
TEST(Commit, ATakeoverThatCannotBeDoneRefusesTheOpen) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    TTempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const TSet set = SetIn(dir.Path(), "paper");
    WriteSet(set, 1);
    const std::vector<TKillPoint> steps = CommitSteps(TScenario::OverExisting);
    int memoRenamed = 0;
    while (steps[memoRenamed].step != TCommitStep::Rename) ++memoRenamed;
    TKillPoint point;
    ASSERT_TRUE(KillCommitAt(set, 2, TScenario::OverExisting, memoRenamed + 1, point));
    EXPECT_EQ(
        MessageAsUser(65534, [&] { TDbfTable::Open(set.table, TDbfTable::TMode::ReadOnly); }),
        set.table +
            ": an interrupted commit of the table's files (.paper.dbf.commit) must be finished before it "
            "is opened, which needs the table opened for writing (" +
            set.table + ": cannot open for writing: Permission denied)");
    EXPECT_TRUE(TableCommitPending(set.table));
    const TSeen seen = ReadSet(set);
    EXPECT_TRUE(seen.Whole() && seen.table == 2) << seen.Describe();
}

}  // namespace
