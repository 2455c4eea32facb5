// The set of memo blocks: its searches across the words of its bits and at their ends, the
// blocks in several sets, and adding from several threads at once.
#include "table/memo/BlockSet.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(BlockSet, NextAndPriorFindTheNearestMemberWithinTheirBounds) {
    BlockSet set(300);
    // 63 and 64 lie on either side of a 64-bit edge, and 0 and 299 are the first and last blocks
    // that a set of 300 can hold.
    for (std::uint64_t b : {0, 63, 64, 130, 299}) set.Add(b);
    // `end` is exclusive and is also the answer when nothing is found: from 65 to 129 gives 129,
    // as the next member is 130.
    struct Case {
        std::uint64_t from, end;
        std::uint64_t next;
    } nexts[] = {{0, 300, 0},    {1, 300, 63},   {64, 300, 64},   {65, 300, 130},  {131, 300, 299},
                 {65, 130, 130}, {65, 129, 129}, {131, 299, 299}, {300, 300, 300}, {5, 5, 5}};
    for (const Case& c : nexts) EXPECT_EQ(set.Next(c.from, c.end), c.next) << c.from << ".." << c.end;
    // `before` is exclusive and `floor` inclusive: (130, 64) gives 64, but (130, 65) gives
    // nothing. The result is optional because block 0 is a valid answer, as for (1, 0).
    struct Back {
        std::uint64_t before, floor;
        std::optional<std::uint64_t> prior;
    } priors[] = {{300, 0, 299},
                  {299, 0, 130},
                  {130, 0, 64},
                  {64, 0, 63},
                  {63, 0, 0},
                  {0, 0, std::nullopt},
                  {130, 65, std::nullopt},
                  {130, 64, 64},
                  {200, 131, std::nullopt},
                  {1, 0, 0}};
    for (const Back& c : priors)
        EXPECT_EQ(set.Prior(c.before, c.floor), c.prior) << c.before << ", " << c.floor;
    std::vector<std::uint64_t> all;
    set.ForEach([&](std::uint64_t b) { all.push_back(b); });
    // Comparing vectors also checks that the blocks come in ascending order, each once.
    EXPECT_EQ(all, (std::vector<std::uint64_t>{0, 63, 64, 130, 299}));
    set.Remove(64);
    EXPECT_EQ(set.Next(64, 300), 130u);
    EXPECT_FALSE(set.Empty());
    EXPECT_TRUE(BlockSet(10).Empty());
}

TEST(BlockSet, InSeveralHoldsTheBlocksOfTwoOrMoreSets) {
    std::vector<BlockSet> sets;
    for (int k = 0; k < 3; ++k) sets.emplace_back(200);
    sets[0].Add(5), sets[1].Add(5);                     // two
    // A block in three sets must still be given, and once; combining the sets by exclusive or
    // would pass for 5 but fail here.
    sets[0].Add(70), sets[1].Add(70), sets[2].Add(70);  // three
    sets[2].Add(140), sets[0].Add(199);                 // one each
    std::vector<std::uint64_t> several;
    BlockSet::InSeveral(sets).ForEach([&](std::uint64_t b) { several.push_back(b); });
    EXPECT_EQ(several, (std::vector<std::uint64_t>{5, 70}));
}

TEST(BlockSet, ThreadsAddAtOnceWithoutLosingABlock) {
    BlockSet set(64 * 1000);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // The threads' blocks are disjoint, but neighbours share a word, so an update that
            // isn't atomic could overwrite another thread's bit.
            for (std::uint64_t b = t; b < 64 * 1000; b += 4) set.Add(b);  // every word from every thread
        });
    // Counting starts only after every thread has finished adding.
    for (std::thread& t : threads) t.join();
    std::uint64_t count = 0;
    set.ForEach([&](std::uint64_t) { ++count; });
    EXPECT_EQ(count, 64u * 1000);
}

}  // namespace
