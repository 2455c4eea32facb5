/*
 * Collects the blocks that memo pointers name, then settles which field owns each. Add fills one
 * set for all fields and, when several are chosen, one a field. GiveSharedToFirst must follow the
 * last Add: it walks the records again through ForEachMemoPointer and leaves each shared block
 * with the field that points at it first.
 */
#include "table/memo/MemoStarts.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::uint64_t kMemoHeader = 512;       // the memo file's header, which no memo may begin in
constexpr std::size_t kRecordsBytes = 1u << 17;  // records read at once in the order of the records

}  // namespace

// Both divisions round up: blocks of 64 bytes give a first block of 8, blocks of 1024 give 1. With
// one field `fields_` stays empty, and Owner answers 0.
MemoStarts::MemoStarts(const TMemoFile& memo, std::uint64_t size, std::size_t fields)
    : size_(size),
      blockSize_(memo.BlockSize()),
      firstBlock_((kMemoHeader + blockSize_ - 1) / blockSize_),
      blocks_((size + blockSize_ - 1) / blockSize_),
      all_(blocks_) {
    if (fields > 1) {
        fields_.reserve(fields);
        for (std::size_t k = 0; k < fields; ++k) fields_.emplace_back(blocks_);
    }
}

void MemoStarts::Add(std::size_t k, std::uint32_t block) {
    // Also keeps the index inside the bit sets, which check no bounds.
    if (block < firstBlock_ || block >= blocks_) return SetDamaged();
    all_.Add(block);
    if (!fields_.empty()) fields_[k].Add(block);
}

std::size_t MemoStarts::Owner(std::uint64_t block) const {
    for (std::size_t k = 0; k < fields_.size(); ++k)
        if (fields_[k].Has(block)) return k;
    return 0;
}

void MemoStarts::GiveSharedToFirst(const TDbfTable& table, const std::vector<std::size_t>& fields,
                                   std::uint64_t records) {
    if (fields_.empty()) return;
    BlockSet shared = BlockSet::InSeveral(fields_);
    std::uint64_t left = 0;
    shared.ForEach([&](std::uint64_t) { ++left; });
    if (left == 0) return;
    ForEachMemoPointer(table, fields, records, [&](std::uint64_t, std::size_t k, std::uint32_t block) {
        // Pointers past the file were never added and would index outside `shared`.
        if (block >= blocks_ || !shared.Has(block)) return true;
        for (std::size_t other = 0; other < fields_.size(); ++other)
            if (other != k) fields_[other].Remove(block);
        // Later pointers at this block now change nothing, and the walk ends once no shared block
        // is left.
        shared.Remove(block);
        return --left != 0;
    });
}

void ForEachMemoPointer(
    const TDbfTable& table, const std::vector<std::size_t>& fields, std::uint64_t records,
    const std::function<bool(std::uint64_t record, std::size_t k, std::uint32_t block)>& each) {
    const std::size_t length = table.RecordLength();
    // Records of 100 bytes are read 1310 at a time; one longer than kRecordsBytes is still read
    // whole.
    const std::size_t perRead = std::max<std::size_t>(1, kRecordsBytes / length);
    std::string buffer(perRead * length, '\0');
    for (std::uint64_t first = 0; first < records; first += perRead) {
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(perRead, records - first));
        table.ReadRecords(first, count, buffer.data());
        for (std::size_t r = 0; r < count; ++r) {
            const std::string_view record(buffer.data() + r * length, length);
            for (std::size_t k = 0; k < fields.size(); ++k)
                if (const std::uint32_t block = table.MemoBlock(record, fields[k]); block != 0)
                    if (!each(first + r, k, block)) return;
        }
    }
}
