/*
 * Scans a bitmap of blocks one 64-bit word at a time, so a long gap costs one test a word. Next
 * and Prior mask off the unwanted bits of the word they start in, then step word by word, up or
 * down; InSeveral combines whole words. The loads are relaxed and order nothing between threads.
 */
#include "table/memo/BlockSet.h"

#include <algorithm>

bool BlockSet::Empty() const {
    return std::all_of(words_.begin(), words_.end(), [](const std::atomic<std::uint64_t>& w) {
        return w.load(std::memory_order_relaxed) == 0;
    });
}

std::uint64_t BlockSet::Next(std::uint64_t from, std::uint64_t end) const {
    if (from >= end) return end;
    std::size_t i = from / 64;
    // From 70, word 1 loses bits 0 to 5, so blocks 64 to 69 are not found.
    std::uint64_t w = words_[i].load(std::memory_order_relaxed) & (~std::uint64_t{0} << (from % 64));
    const std::size_t last = (end - 1) / 64;
    while (w == 0) {
        if (++i > last) return end;
        w = words_[i].load(std::memory_order_relaxed);
    }
    // The last word may hold members at or past `end`, hence the min.
    return std::min(end, i * 64 + static_cast<std::uint64_t>(__builtin_ctzll(w)));
}

std::optional<std::uint64_t> BlockSet::Prior(std::uint64_t before, std::uint64_t floor) const {
    if (before <= floor) return std::nullopt;
    const std::uint64_t top = before - 1;  // the last block looked at
    std::size_t i = top / 64;
    std::uint64_t w = words_[i].load(std::memory_order_relaxed) & (~std::uint64_t{0} >> (63 - top % 64));
    while (w == 0) {
        // Every lower word holds only blocks below `floor`.
        if (i == 0 || i * 64 <= floor) return std::nullopt;
        w = words_[--i].load(std::memory_order_relaxed);
    }
    const std::uint64_t found = i * 64 + 63 - static_cast<std::uint64_t>(__builtin_clzll(w));
    if (found < floor) return std::nullopt;
    return found;
}

BlockSet BlockSet::InSeveral(const std::vector<BlockSet>& sets) {
    BlockSet several(sets.front().words_.size() * 64);
    for (std::size_t i = 0; i < several.words_.size(); ++i) {
        std::uint64_t seen = 0, twice = 0;
        for (const BlockSet& s : sets) {
            const std::uint64_t w = s.words_[i].load(std::memory_order_relaxed);
            // Must come before `seen` takes in w, or each member would count as held twice.
            twice |= seen & w;
            seen |= w;
        }
        several.words_[i].store(twice, std::memory_order_relaxed);
    }
    return several;
}
