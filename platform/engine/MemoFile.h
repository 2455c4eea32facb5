// TMemoFile: the memo file of a table (.dbt for dBASE, .fpt for FoxPro), which holds the
// text of M fields in blocks. Memo text is bytes as stored, never translated.
// The block size comes from the memo file's header: FoxPro's bytes 6-7 (big-endian);
// dBASE IV's bytes 20-21; dBASE III files carry none and use 512. Writers serialize
// through LockForWriting. Not thread-safe.
#pragma once

#include "FileAccess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

class TMemoFile {
public:
    enum class TKind { DBase3, DBase4, FoxPro };

    // Reads the memo header of `file` (nothing else). `kind` comes from the table's
    // version byte and the file's extension. Throws Exception naming the file when the
    // header is short or its block size is zero or absurd.
    TMemoFile(std::unique_ptr<TFileAccess> file, TKind kind);

    TKind Kind() const { return kind_; }
    std::uint32_t BlockSize() const { return blockSize_; }
    const AnsiString& Name() const { return file_->Name(); }
    bool Writable() const { return file_->Writable(); }
    // Whether the memo file's path still leads to this file (TFileAccess::AtPath).
    TFileAtPath AtPath() { return file_->AtPath(); }

    // The text stored at `block` (block 0 means "no memo": ""). Throws Exception naming
    // the memo file, the field and the block when the pointer is past the end of the file,
    // the block's length runs past it, or the text is longer than kMaxMemoBytes.
    AnsiString Read(std::uint32_t block, const AnsiString& fieldName);
    // The most one memo may hold: a longer one is refused by Read and Write with a message
    // saying so, rather than read into memory.
    static constexpr std::uint64_t kMaxMemoBytes = std::uint64_t(16) << 20;
    // True when `block` is 0 or holds an empty text, from the block's first bytes only (the
    // text is not read). A pointer Read would refuse is not empty; never throws for it.
    bool IsEmpty(std::uint32_t block);

    // The memo file's write lock: an exclusive OFD lock on its header, waited for a short
    // while, which every writer of this engine takes around putting memos at the end of the
    // file and the record that points at them, so that two processes (or two opens in one)
    // never take the same blocks. Throws Exception "<memo file>: the memo file is busy ..."
    // when it does not come free. Precondition: Writable().
    void LockForWriting();
    void UnlockForWriting();

    // Where the memo at `block` keeps its text in the file: `length` bytes from `offset`,
    // after any block header; `text` is false for a FoxPro block marked as a picture or
    // other binary data (type 0 or 2 and above). Block 0 gives {0, 0, true}. Throws as Read.
    struct TExtent {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool text = true;
    };
    TExtent Locate(std::uint32_t block, const AnsiString& fieldName) const;
    // Where Locate reads the memo file: a view of its bytes [offset, offset + n), n being at
    // most what the file holds from `offset` on; the view lasts until the next call.
    using TBytesAt = std::function<std::string_view(std::uint64_t offset, std::size_t n)>;
    // Locate on bytes that the caller holds (a converter that reads the file in large pieces
    // and finds its memos in memory): the file taken as `size` bytes long and read through
    // `bytes` only. Throws as Locate. Touches nothing of the object but its kind and block
    // size: any number of threads may call it at once.
    TExtent Locate(std::uint32_t block, const AnsiString& fieldName, std::uint64_t size,
                   const TBytesAt& bytes) const;

    // The file's raw bytes, header and every block, as ReadAt of the file gives them; for
    // copying the memo file whole. May run on several threads at once while nothing writes.
    std::uint64_t Size() const { return file_->Size(); }
    std::size_t ReadBytes(std::uint64_t offset, char* buffer, std::size_t n) const {
        return file_->ReadAt(offset, buffer, n);
    }

    // Stores `text` in new blocks at the end of the file and returns the first block's
    // number; the header's next-free pointer is updated after the data. An empty text
    // stores nothing and returns 0. Blocks of a replaced memo are not reused. When a write
    // fails (a full disk), the file is cut back to its old size before the exception goes on.
    std::uint32_t Write(const AnsiString& text);

    // Where the file stands (its size and next-free pointer), and putting it back there:
    // for undoing the memos of a record whose own write then failed. Restore never raises;
    // if the disk refuses even that, the blocks past the old end are referred to by nothing.
    struct TMark {
        std::uint64_t size = 0;
        char nextFree[4] = {};
    };
    TMark Mark();
    void Restore(const TMark& mark) noexcept;

private:
    std::uint32_t NextFreeBlock();

    std::unique_ptr<TFileAccess> file_;
    TKind kind_;
    std::uint32_t blockSize_ = 512;
};
