#include "table/memo/MemoWindows.h"

#include "Exception.h"

#include <algorithm>

namespace {

constexpr std::uint64_t kWindowBytes = 1u << 18;  // of the file, read at once
// Read before a window, so that the memo that runs into it, which begins there as a rule, is
// found without a read of its own; and after it, so that its last memo, which ends there as a
// rule, lies whole in the window's buffer.
constexpr std::size_t kBehind = 4096;
constexpr std::size_t kAhead = 16u << 10;

// The blocks that one memo may take: its text, its block header and the block it begins in.
std::uint64_t MostBlocks(std::uint64_t blockSize) { return (TMemoFile::kMaxMemoBytes + 8) / blockSize + 2; }

// Whether the memo of `extent` keeps its bytes from the windows it runs into: a text that
// its window converts where it lies. Binary data and empty memos are the windows' bytes.
bool OwnsItsBytes(const TMemoFile::TExtent& extent) { return extent.text && extent.length != 0; }

void ReadExactly(const TMemoFile& memo, std::uint64_t offset, char* buffer, std::size_t n) {
    if (memo.ReadBytes(offset, buffer, n) != n)
        throw Exception(memo.Name() + ": the memo file became shorter while it was converted.");
}

}  // namespace

std::uint64_t BlocksTaken(const TMemoFile::TExtent& extent, std::uint64_t block, std::uint64_t blockSize) {
    const std::uint64_t end = extent.offset + extent.length - block * blockSize;
    return std::max<std::uint64_t>(1, (end + blockSize - 1) / blockSize);
}

MemoWindows::MemoWindows(const TMemoFile& memo, const MemoStarts& starts)
    : memo_(memo),
      starts_(starts),
      blocksEach_(std::max<std::uint64_t>(1, kWindowBytes / starts.BlockSize())) {}

std::size_t MemoWindows::BufferSize() const {
    return kBehind + static_cast<std::size_t>(blocksEach_ * starts_.BlockSize()) + kAhead;
}

void MemoWindowReader::Read(std::uint64_t window, char* buffer) {
    const MemoStarts& starts = w_.Starts();
    const std::uint64_t size = starts.FileSize(), blockSize = starts.BlockSize();
    const std::uint64_t first = window * w_.BlocksEach();
    last_ = std::min(first + w_.BlocksEach(), starts.Blocks());
    next_ = first;
    const std::uint64_t begin = first * blockSize;  // of the window in the file
    to_ = std::min(last_ * blockSize, size);
    at_ = begin - std::min<std::uint64_t>(begin, kBehind);
    end_ = std::min<std::uint64_t>(to_ + kAhead, size);
    data_ = buffer;
    ReadExactly(w_.Memo(), at_, data_, static_cast<std::size_t>(end_ - at_));

    from_ = begin;
    if (const auto prior = starts.All().Prior(first, first - std::min(first, MostBlocks(blockSize)))) {
        const TMemoFile::TExtent extent = Locate(*prior);
        if (OwnsItsBytes(extent)) from_ = std::max(from_, extent.offset + extent.length);
    }
}

std::optional<MemoWindowReader::Memo> MemoWindowReader::Next() {
    const MemoStarts& starts = w_.Starts();
    const std::uint64_t block = starts.All().Next(next_, last_);
    if (block >= last_) return std::nullopt;
    next_ = block + 1;
    const std::uint64_t blockSize = starts.BlockSize();
    const TMemoFile::TExtent extent = Locate(block);
    const std::uint64_t taken = std::min(block + BlocksTaken(extent, block, blockSize), starts.Blocks());
    if (block * blockSize < from_ || starts.All().Next(block + 1, taken) < taken) throw MemoDamaged{};
    const std::uint64_t end = extent.offset + extent.length;
    char* bytes = end <= end_ ? At(extent.offset) : nullptr;
    if (bytes != nullptr && OwnsItsBytes(extent)) to_ = std::max(to_, end);
    return Memo{block, starts.Owner(block), extent, bytes};
}

std::string_view MemoWindowReader::Bytes(std::uint64_t offset, std::size_t n) {
    if (offset >= at_ && offset + n <= end_) return {At(offset), n};
    scratch_.resize(n);
    return {scratch_.data(), w_.Memo().ReadBytes(offset, scratch_.data(), n)};
}

TMemoFile::TExtent MemoWindowReader::Locate(std::uint64_t block) {
    try {
        return w_.Memo().Locate(static_cast<std::uint32_t>(block), {}, w_.Starts().FileSize(),
                                [this](std::uint64_t offset, std::size_t n) { return Bytes(offset, n); });
    } catch (const Exception&) {
        throw MemoDamaged{};  // named, in the order of the records, by the caller's walk
    }
}

std::size_t MemoText::Read(char* buffer, std::size_t size) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - at_));
    ReadExactly(memo_, at_, buffer, want);
    at_ += want;
    return want;
}
