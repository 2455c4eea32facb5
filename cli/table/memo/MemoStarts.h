// Where a table's memos begin: the blocks of the memo file that the chosen memo fields of its
// records point at, gathered by the threads that convert the records (see RecordRanges.h) for
// the conversion of the memo file (see MemoFile.h), which then reads the file in large pieces
// and finds the memos in them. A memo belongs to the first record, and field, that points at
// it in the order of the records. Memory: a bit a block, and one more a block and a field
// when several memo fields are chosen.
#pragma once

#include "DbfTable.h"
#include "table/memo/BlockSet.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// What the windows of the memo file raise at a memo that is not as its pointer says (one that
// runs past the end of the file, overlaps another, ...): the caller then walks the memos in the
// order of the records, which names the first damaged pointer (WalkDamagedMemos in MemoFile.h).
struct MemoDamaged {};

class MemoStarts {
public:
    // For `fields` chosen memo fields of a table whose memo file is `memo`, `size` bytes long.
    MemoStarts(const TMemoFile& memo, std::uint64_t size, std::size_t fields);

    std::uint64_t BlockSize() const { return blockSize_; }
    // The memo file's size, as it was taken once for the whole conversion.
    std::uint64_t FileSize() const { return size_; }
    // The blocks that begin inside the file.
    std::uint64_t Blocks() const { return blocks_; }

    // Notes that chosen memo field `k` of a record points at `block` (not 0). Thread-safe.
    // A block that begins inside the file's header or past its end is not noted, but makes
    // the memo file Damaged.
    void Add(std::size_t k, std::uint32_t block);
    // Notes that a pointer is damaged (no number).
    void SetDamaged() { damaged_.store(true, std::memory_order_relaxed); }
    bool Damaged() const { return damaged_.load(std::memory_order_relaxed); }

    // Once every record is added: a block that records point at from several fields goes to
    // the first of them in the order of the records (of records [0, records) of `table`, whose
    // chosen memo fields are `fields`).
    void GiveSharedToFirst(const TDbfTable& table, const std::vector<std::size_t>& fields,
                           std::uint64_t records);

    // The blocks that begin a memo.
    const BlockSet& All() const { return all_; }
    // The field (its number among the chosen) to which the memo at `block` belongs.
    std::size_t Owner(std::uint64_t block) const;
    // Whether the memo at `block` belongs to chosen field `k`.
    bool Owns(std::size_t k, std::uint64_t block) const { return fields_.empty() || fields_[k].Has(block); }

private:
    std::uint64_t size_;
    std::uint64_t blockSize_;
    std::uint64_t firstBlock_;  // the first block after the header
    std::uint64_t blocks_;
    BlockSet all_;
    std::vector<BlockSet> fields_;  // one a field when there are several
    std::atomic<bool> damaged_{false};
};

// Calls each(record, k, block) for the memo pointers of records [0, records) of `table` in the
// order of the records, and within a record of `fields` (its chosen memo fields, k their
// numbers), leaving out those that point nowhere (block 0), until `each` returns false. Raises
// what TDbfTable::MemoBlock raises for a damaged pointer, and a read error.
void ForEachMemoPointer(
    const TDbfTable& table, const std::vector<std::size_t>& fields, std::uint64_t records,
    const std::function<bool(std::uint64_t record, std::size_t k, std::uint32_t block)>& each);
