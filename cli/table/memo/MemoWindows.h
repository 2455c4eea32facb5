// A table's memo file read in windows of about 256 KiB, each in one piece, and the memos that
// begin in a window found in memory by their block headers or a dBASE III memo's end mark:
// those that the records point at (MemoStarts.h), in the order of the file, each with its
// bytes where they lie in the window's buffer. Windows are independent, so that threads take
// them side by side (MemoFile.h converts them in place; a writer of another memo file may
// take each memo's bytes from them as well). A memo that runs past its window is given with
// the window it begins in, and the windows it runs into leave its bytes to it; one that runs
// on past the buffer too (a memo longer than a window, up to the 16 MiB that a memo may
// hold) is given without its bytes, for the caller to read as a stream (MemoText).
#pragma once

#include "DbfTable.h"
#include "run/StreamLoop.h"
#include "table/memo/MemoStarts.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The windows of one memo file: how many and the buffer each needs. Shared by the threads.
class MemoWindows {
public:
    // For `memo` as `starts` saw it (its size taken once).
    MemoWindows(const TMemoFile& memo, const MemoStarts& starts);

    const TMemoFile& Memo() const { return memo_; }
    const MemoStarts& Starts() const { return starts_; }
    std::uint64_t Count() const { return (starts_.Blocks() + blocksEach_ - 1) / blocksEach_; }
    // The bytes of a window's buffer: the window, and some before and after it, so that the
    // memos that run in and out of it are found there without a read of their own.
    std::size_t BufferSize() const;
    std::uint64_t BlocksEach() const { return blocksEach_; }

private:
    const TMemoFile& memo_;
    const MemoStarts& starts_;
    std::uint64_t blocksEach_;
};

// One thread's reader of windows, window after window. Not thread-safe.
class MemoWindowReader {
public:
    explicit MemoWindowReader(const MemoWindows& windows) : w_(windows) {}

    // A memo that begins in the window.
    struct Memo {
        std::uint64_t block;
        std::size_t field;          // its owner among the chosen memo fields (MemoStarts::Owner)
        TMemoFile::TExtent extent;  // its text (or binary data) in the file
        char* bytes;                // the text in the buffer; nullptr when it runs past it
    };

    // Reads window `window` into `buffer` (MemoWindows::BufferSize bytes), which the memos
    // given then point into. Raises Exception naming the memo file on a read error or when
    // the file became shorter.
    void Read(std::uint64_t window, char* buffer);

    // The window's own bytes of the file, [From(), To()): from its first block, or from the
    // end of a memo that began before it and runs in; to the end of its last block, or of
    // the last memo given, whichever is later (memos given without their bytes left out);
    // none when a memo that began before the window runs on past it.
    std::uint64_t From() const { return from_; }
    std::uint64_t To() const { return std::max(from_, to_); }
    // Where byte `offset` of the file (inside [From(), To())) lies in the buffer.
    char* At(std::uint64_t offset) const { return data_ + (offset - at_); }

    // The next memo that begins in the window, in the order of the file; nothing after the
    // last. Raises MemoDamaged at a memo that is not as its pointer says (one that begins
    // inside another, runs past the end of the file, ...).
    std::optional<Memo> Next();

private:
    TMemoFile::TExtent Locate(std::uint64_t block);
    std::string_view Bytes(std::uint64_t offset, std::size_t n);

    const MemoWindows& w_;
    char* data_ = nullptr;  // the buffer: the file's bytes [at_, end_)
    std::uint64_t at_ = 0, end_ = 0;
    std::uint64_t next_ = 0;  // the block from which the next memo is looked for
    std::uint64_t last_ = 0;  // the window's end, in blocks
    std::uint64_t from_ = 0, to_ = 0;
    std::string scratch_;
};

// A memo's text as a stream, read from the memo file (for one that runs past its window's
// buffer, or one read on its own).
class MemoText : public ByteSource {
public:
    MemoText(const TMemoFile& memo, const TMemoFile::TExtent& extent)
        : memo_(memo), at_(extent.offset), end_(extent.offset + extent.length) {}

    std::size_t Read(char* buffer, std::size_t size) override;
    bool AtEnd() const override { return at_ == end_; }

private:
    const TMemoFile& memo_;
    std::uint64_t at_;
    const std::uint64_t end_;
};

// The blocks that the memo at `block` takes, as far as its text goes (at least one).
std::uint64_t BlocksTaken(const TMemoFile::TExtent& extent, std::uint64_t block, std::uint64_t blockSize);
