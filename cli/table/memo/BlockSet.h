// A set of the blocks of a memo file, one bit a block: the blocks that records point at, or
// the memos in which a conversion met something. Add may run on several threads at once;
// everything else reads, or (Remove) changes the set from one thread while no other uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class BlockSet {
public:
    // An empty set of blocks [0, blocks).
    explicit BlockSet(std::uint64_t blocks) : words_((blocks + 63) / 64) {}

    // Adds `block` (below the size given). Thread-safe.
    void Add(std::uint64_t block) { words_[block / 64].fetch_or(Bit(block), std::memory_order_relaxed); }
    void Remove(std::uint64_t block) { words_[block / 64].fetch_and(~Bit(block), std::memory_order_relaxed); }
    bool Has(std::uint64_t block) const {
        return (words_[block / 64].load(std::memory_order_relaxed) & Bit(block)) != 0;
    }
    bool Empty() const;

    // The first member at or after `from` and before `end`; `end` when there is none.
    std::uint64_t Next(std::uint64_t from, std::uint64_t end) const;
    // The last member before `before` and at or after `floor`, if any.
    std::optional<std::uint64_t> Prior(std::uint64_t before, std::uint64_t floor) const;

    // Calls f(block) for every member, in increasing order.
    template <class F>
    void ForEach(F f) const {
        for (std::size_t i = 0; i < words_.size(); ++i)
            for (std::uint64_t w = words_[i].load(std::memory_order_relaxed); w != 0; w &= w - 1)
                f(i * 64 + static_cast<std::uint64_t>(__builtin_ctzll(w)));
    }

    // The blocks that two or more of `sets` (of one size, at least one set) hold.
    static BlockSet InSeveral(const std::vector<BlockSet>& sets);

private:
    static std::uint64_t Bit(std::uint64_t block) { return std::uint64_t{1} << (block % 64); }

    std::vector<std::atomic<std::uint64_t>> words_;
};
