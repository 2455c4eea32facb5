// The scheduler of ranges: every range once, in increasing order of taking; the first failure
// stops the others and is raised; ranges after a SkipAfter are not handed out; Finish ends a
// run without a failure.
#include "Exception.h"
#include "run/RangeScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

TEST(RangeScheduler, EveryRangeIsTakenOnceByOneOfTheThreads) {
    constexpr std::size_t kRanges = 5000;
    std::vector<std::atomic<int>> taken(kRanges);
    RangeScheduler run(kRanges);
    std::mutex mutex;
    std::vector<std::size_t> order;  // of each thread, increasing
    bool increasing = true;
    run.Run(8, [&] {
        std::size_t last = 0;
        bool first = true;
        while (const std::optional<std::size_t> range = run.Next()) {
            taken[*range].fetch_add(1);
            if (!first && *range <= last) {
                const std::lock_guard lock(mutex);
                increasing = false;
            }
            first = false;
            last = *range;
        }
    });
    for (std::size_t i = 0; i < kRanges; ++i) ASSERT_EQ(taken[i].load(), 1) << i;
    EXPECT_TRUE(increasing);
}

TEST(RangeScheduler, TheFirstFailureStopsTheOthersAndIsRaised) {
    RangeScheduler run(1000);
    try {
        run.Run(4, [&] {
            while (const std::optional<std::size_t> range = run.Next())
                if (*range == 10) throw Exception("range 10 failed");
        });
        FAIL() << "no failure raised";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "range 10 failed");
    }
    EXPECT_TRUE(run.Stopped());
    EXPECT_FALSE(run.Next().has_value()) << "no range is handed out once the run has stopped";
}

TEST(RangeScheduler, RangesAfterASkipAreNotHandedOutAndFinishIsNoFailure) {
    RangeScheduler run(100);
    EXPECT_EQ(run.Next(), 0u);
    run.SkipAfter(5);
    run.SkipAfter(50);  // a later one changes nothing
    EXPECT_TRUE(run.Needed(5));
    EXPECT_FALSE(run.Needed(6));
    std::vector<std::size_t> rest;
    while (const std::optional<std::size_t> range = run.Next()) rest.push_back(*range);
    EXPECT_EQ(rest, (std::vector<std::size_t>{1, 2, 3, 4, 5}));

    // Once a thread has finished the run, no thread is handed another range: the one that
    // finished asks at once and gets none (a count of the ranges taken would depend on how
    // far the others got before it).
    RangeScheduler finished(100);
    std::atomic<bool> handedOutAfterFinish{false};
    EXPECT_NO_THROW(finished.Run(3, [&] {
        while (const std::optional<std::size_t> range = finished.Next()) {
            if (*range != 7) continue;
            finished.Finish();
            if (finished.Next()) handedOutAfterFinish = true;
        }
    }));
    EXPECT_TRUE(finished.Stopped());
    EXPECT_FALSE(handedOutAfterFinish);
}

}  // namespace
