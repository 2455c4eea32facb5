// A commit of a table's files killed with SIGKILL at any point, and its takeover killed in
// turn, leaves the table, its memo file and its .cpg of one generation, as read through the
// engine by the next program to open the table: a new set, a set over an existing one, and
// a table committed over itself. The long runs are bench/commit_kill_loop.sh.
#include "CommitScenarios.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace committest;
using namespace testsupport;

namespace {

const TScenario kScenarios[] = {TScenario::NewSet, TScenario::OverExisting, TScenario::InPlace};

// The generation a reader sees after a commit of generation 2 over generation `before`
// (-1: none) is killed before `point`: the old one until the record is in place, then the
// new one, which the next open finishes.
int Expected(const TKillPoint& point, int before) {
    switch (point.step) {
        case TCommitStep::SyncFile:
        case TCommitStep::WriteRecord:
        case TCommitStep::PlaceRecord:
            return before;
        default:
            return 2;
    }
}

TEST(CommitKill, AKillBeforeAnyStepLeavesOneWholeSet) {
    const TNoticeLog notices;
    for (TScenario scenario : kScenarios) {
        SCOPED_TRACE(ScenarioName(scenario));
        const int before = scenario == TScenario::NewSet ? -1 : 1;
        const std::size_t steps = CommitSteps(scenario).size();
        int killed = 0;
        for (int stopAt = 0;; ++stopAt) {
            TTempDir dir;
            const TSet set = SetIn(dir.Path(), "paper");
            if (before > 0) WriteSet(set, before);
            TKillPoint point;
            if (!KillCommitAt(set, 2, scenario, stopAt, point)) break;
            ++killed;
            SCOPED_TRACE("killed before " + point.Describe());
            const TSeen seen = ReadSet(set);
            ASSERT_TRUE(seen.Whole()) << seen.Describe();
            EXPECT_EQ(seen.table, Expected(point, before)) << seen.Describe();
            EXPECT_EQ(CommitLeftovers(dir.Path()), std::vector<std::string>{});
        }
        EXPECT_EQ(static_cast<std::size_t>(killed), steps) << "a kill before every step";
        EXPECT_GE(steps, scenario == TScenario::NewSet ? 8u : 14u);
    }
}

// A takeover killed at every one of its steps, after a commit killed half-way through its
// renames (it goes forward) or half-way through a rollback (it goes back), is taken over by
// the next open, which finishes the same way.
TEST(CommitKill, AKilledTakeoverIsTakenOverInTurn) {
    const TNoticeLog notices;
    for (TScenario scenario : kScenarios) {
        SCOPED_TRACE(ScenarioName(scenario));
        const std::vector<TKillPoint> steps = CommitSteps(scenario);
        int firstRename = -1, tableRename = -1;
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].step == TCommitStep::Rename) {
                if (firstRename < 0) firstRename = static_cast<int>(i);
                tableRename = static_cast<int>(i);
            }
        ASSERT_GT(tableRename, firstRename);
        struct Case {
            const char* what;
            int failAt, stopAt, expected;
        };
        const int before = scenario == TScenario::NewSet ? -1 : 1;
        // Forward: killed with the memo file renamed and the .cpg and the table not. Back:
        // the table's rename refused, killed with the .cpg put back and the memo file not
        // (after the call that marks the record come the .cpg's restore, then the memo's).
        const Case cases[] = {{"forward", -1, firstRename + 1, 2},
                              {"back", tableRename, tableRename + 3, before}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            for (int takeoverStop = 0;; ++takeoverStop) {
                TTempDir dir;
                const TSet set = SetIn(dir.Path(), "paper");
                if (before > 0) WriteSet(set, before);
                TKillPoint point;
                ASSERT_TRUE(KillCommitAt(set, 2, scenario, c.stopAt, point, c.failAt));
                SCOPED_TRACE("commit killed before " + point.Describe() + ", takeover before its call " +
                             std::to_string(takeoverStop));
                const bool killed = KillTakeoverAt(set, takeoverStop);
                const TSeen seen = ReadSet(set);
                ASSERT_TRUE(seen.Whole()) << seen.Describe();
                EXPECT_EQ(seen.table, c.expected) << seen.Describe();
                EXPECT_EQ(CommitLeftovers(dir.Path()), std::vector<std::string>{});
                if (!killed) break;
            }
        }
    }
}

TEST(CommitKill, RandomKillsNeverLeaveAMix) {
    unsigned seed = 20240611;
    for (TScenario scenario : kScenarios) {
        SCOPED_TRACE(ScenarioName(scenario));
        const TLoopFigures figures = RandomKillLoop(scenario, 40, seed++);
        std::cout << ScenarioName(scenario) << ": " << figures.runs << " runs, " << figures.mixes
                  << " mixes, " << figures.newer << " saw the commit in flight finished; kills landed:";
        for (const auto& [point, n] : figures.byPoint) std::cout << " " << point << " " << n << ";";
        std::cout << "\n";
        EXPECT_EQ(figures.mixes, 0) << (figures.mixDetails.empty() ? "" : figures.mixDetails.front());
        EXPECT_EQ(figures.runs, 40);
    }
}

}  // namespace
