/*
 * Reads and appends memos in the FoxPro, dBASE IV and dBASE III layouts. The constructor settles
 * the block size, Locate turns a block number into a checked byte range, and Read fetches that
 * range. Write appends a memo in whole blocks, then moves the next-free pointer at the start of
 * the header, and puts size and pointer back if a step fails.
 */
#include "MemoFile.h"

#include "Exception.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::uint32_t kHeaderSize = 512;
constexpr std::uint64_t kMaxMemoBytes = TMemoFile::kMaxMemoBytes;
constexpr std::size_t kScanPiece = 4096;  // what a dBASE III memo is searched for its end mark in

// High byte first: 00 00 02 00 is 512 here, but 131072 in LoadLittle. FoxPro numbers use this
// order, the dBASE ones the other.
std::uint32_t LoadBig(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint32_t LoadLittle(const unsigned char* p) {
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
void StoreBig(char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(v >> (24 - 8 * k));
}
void StoreLittle(char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(v >> (8 * k));
}

}  // namespace

TMemoFile::TMemoFile(std::unique_ptr<TFileAccess> file, TKind kind) : file_(std::move(file)), kind_(kind) {
    unsigned char header[kHeaderSize] = {};
    std::size_t got = file_->ReadAt(0, reinterpret_cast<char*>(header), sizeof header);
    // The fields used below end at byte 21, so 24 bytes are enough; a header shorter than 512
    // bytes is accepted, with the rest of the array zero.
    if (got < 24)
        throw Exception(Name() + ": memo file header is cut short (" + std::to_string(got) + " bytes).");
    // FoxPro stores the size high byte first, so 00 40 is 64; dBASE IV stores it low byte first,
    // so 00 02 is 512.
    if (kind_ == TKind::FoxPro)
        blockSize_ = std::uint32_t(header[6]) << 8 | header[7];
    else if (kind_ == TKind::DBase4)
        blockSize_ = std::uint32_t(header[20]) | std::uint32_t(header[21]) << 8;
    else
        blockSize_ = 512;  // dBASE III memo files do not record their block size
    if (kind_ == TKind::DBase4 && blockSize_ == 0)
        blockSize_ = 512;  // a dBASE IV file that leaves it out uses the dBASE III size
    // Two bytes cannot exceed 65535, so what is caught here is a FoxPro size of 0, which would
    // divide by zero in NextFreeBlock and Write.
    if (blockSize_ == 0 || blockSize_ > 65535)
        throw Exception(Name() + ": memo block size " + std::to_string(blockSize_) + " is not valid.");
}

AnsiString TMemoFile::Read(std::uint32_t block, const AnsiString& fieldName) {
    const TExtent extent = Locate(block, fieldName);
    // Locate has already held the length against the memo limit and the file size, so a damaged
    // length cannot cause a huge allocation here.
    std::string text(extent.length, '\0');
    if (file_->ReadAt(extent.offset, text.data(), text.size()) != text.size())
        throw Exception(Name() + ": memo of field " + fieldName + " at block " + std::to_string(block) +
                        " is cut short.");
    return text;
}

TMemoFile::TExtent TMemoFile::Locate(std::uint32_t block, const AnsiString& fieldName) const {
    // One buffer serves each piece, so a view is valid only until the next call; the overload
    // below is done with a piece before it asks for another.
    char chunk[kScanPiece];
    return Locate(block, fieldName, file_->Size(), [&](std::uint64_t offset, std::size_t n) {
        return std::string_view(chunk, file_->ReadAt(offset, chunk, std::min(n, sizeof chunk)));
    });
}

TMemoFile::TExtent TMemoFile::Locate(std::uint32_t block, const AnsiString& fieldName, std::uint64_t size,
                                     const TBytesAt& bytes) const {
    if (block == 0) return {};
    // Widened before multiplying: block 8388608 of 512 bytes starts at 4 GiB, which would wrap to
    // 0 in 32 bits.
    const std::uint64_t start = std::uint64_t(block) * blockSize_;
    auto bad = [&](const std::string& what) {
        return Exception(Name() + ": memo of field " + fieldName + " at block " + std::to_string(block) +
                         " " + what);
    };
    if (start < kHeaderSize) throw bad("lies inside the memo file's header.");
    if (start >= size) throw bad("is past the end of the memo file (" + std::to_string(size) + " bytes).");

    const std::string_view headBytes =
        bytes(start, static_cast<std::size_t>(std::min<std::uint64_t>(8, size - start)));
    const auto* head = reinterpret_cast<const unsigned char*>(headBytes.data());
    const std::size_t got = headBytes.size();
    TExtent extent{start, 0, true};
    if (kind_ == TKind::FoxPro) {
        if (got < 8) throw bad("is cut short.");
        extent.offset = start + 8;
        // The FoxPro length leaves out the 8-byte head, unlike the dBASE IV one.
        extent.length = LoadBig(head + 4);
        extent.text = LoadBig(head) == 1;
    } else if (got >= 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
        // dBASE IV block: a marker, then the length including these 8 bytes.
        const std::uint32_t length = LoadLittle(head + 4);
        if (length < 8)
            throw bad("has a length of " + std::to_string(length) + ", shorter than its own header.");
        extent.offset = start + 8;
        // A stored length of 13 means 5 bytes of text; the check above keeps this from wrapping
        // below zero.
        extent.length = length - 8;
    } else {
        // dBASE III: the text runs to the first 0x1A (or to the end of the file).
        for (std::uint64_t at = start; at < size;) {
            const std::string_view piece =
                bytes(at, static_cast<std::size_t>(std::min<std::uint64_t>(kScanPiece, size - at)));
            if (piece.empty()) break;
            const std::size_t end = piece.find('\x1A');
            // A text of 5000 bytes adds 4096 from the first piece and 904 from the second, where
            // the mark is found.
            extent.length += end == std::string_view::npos ? piece.size() : end;
            // Checked after each piece, so a file without an end mark is not scanned much beyond
            // the limit.
            if (extent.length > kMaxMemoBytes)
                throw bad("runs on past " + std::to_string(kMaxMemoBytes) +
                          " bytes, the most a memo may hold, without its end mark (0x1A).");
            if (end != std::string_view::npos) break;
            at += piece.size();
        }
        return extent;
    }
    if (extent.length > kMaxMemoBytes)
        throw bad("claims " + std::to_string(extent.length) + " bytes, more than the " +
                  std::to_string(kMaxMemoBytes) + " a memo may hold.");
    // Compares with the bytes left instead of adding offset and length; std::min keeps the
    // subtraction from wrapping.
    if (extent.length > size - std::min(size, extent.offset))
        throw bad("claims " + std::to_string(extent.length) + " bytes, past the end of the memo file (" +
                  std::to_string(size) + " bytes).");
    return extent;
}

bool TMemoFile::IsEmpty(std::uint32_t block) {
    if (block == 0) return true;
    const std::uint64_t start = std::uint64_t(block) * blockSize_;
    unsigned char head[8] = {};
    // A block inside the header or past the end gives 0 bytes and so the answer false; unlike
    // Locate, this does not throw for it.
    const std::size_t got =
        start < kHeaderSize ? 0 : file_->ReadAt(start, reinterpret_cast<char*>(head), sizeof head);
    if (kind_ == TKind::FoxPro) return got == 8 && LoadBig(head + 4) == 0;
    // A dBASE IV length counts its own head, so 8 means no text.
    if (got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00)
        return LoadLittle(head + 4) == 8;
    return got > 0 && head[0] == 0x1A;
}

// Rounds the size up to whole blocks: 1300 bytes in blocks of 512 give block 3. Counting at least
// 512 bytes keeps new memos out of the header and the result above 0, the number that means no
// memo.
std::uint32_t TMemoFile::NextFreeBlock() {
    // New memos go at the end of the file, whatever the header's next-free pointer says:
    // that never overwrites data, even when the pointer was left behind by a writer killed
    // after its data, or points far past the end in a damaged file.
    const std::uint64_t used =
        (std::max<std::uint64_t>(file_->Size(), kHeaderSize) + blockSize_ - 1) / blockSize_;
    if (used > 0xFFFFFFFFu / 2) throw Exception(Name() + ": memo file is full.");
    return static_cast<std::uint32_t>(used);
}

std::uint32_t TMemoFile::Write(const AnsiString& text) {
    if (text.empty()) return 0;
    if (!file_->Writable()) throw Exception(Name() + ": the memo file is read-only.");
    if (text.size() > kMaxMemoBytes)
        throw Exception(Name() + ": a memo of " + std::to_string(text.size()) +
                        " bytes is too long (at most " + std::to_string(kMaxMemoBytes) + ").");
    if (kind_ == TKind::DBase3 && text.find('\x1A') != AnsiString::npos)
        throw Exception(Name() + ": a dBASE III memo cannot hold the byte 0x1A, which ends it.");
    // No lock is taken here. The caller must hold LockForWriting, or two writers could be given
    // the same block.
    const std::uint32_t block = NextFreeBlock();
    std::string data;
    if (kind_ == TKind::FoxPro) {
        data.resize(8);
        StoreBig(data.data(), 1);  // type 1: text
        StoreBig(data.data() + 4, static_cast<std::uint32_t>(text.size()));
        data += text;
    } else if (kind_ == TKind::DBase4) {
        // The explicit length 4 is needed because the marker ends in a zero byte, where a plain
        // string literal would be cut.
        data = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0');
        StoreLittle(data.data() + 4, static_cast<std::uint32_t>(text.size() + 8));
        data += text;
    } else {
        data = text + "\x1A\x1A";
    }
    // 600 bytes of FoxPro text make 608 with the head, which take 10 blocks of 64; the data is
    // padded to 640 so that the file grows by whole blocks.
    const std::uint64_t blocks = (data.size() + blockSize_ - 1) / blockSize_;
    data.resize(blocks * blockSize_, kind_ == TKind::DBase3 ? '\x1A' : '\0');
    char next[4];
    const auto after = static_cast<std::uint32_t>(block + blocks);
    if (kind_ == TKind::FoxPro)
        StoreBig(next, after);
    else
        StoreLittle(next, after);
    // Taken before the first write, so that it holds the old size and pointer.
    const TMark before = Mark();
    try {
        file_->WriteAt(std::uint64_t(block) * blockSize_, data.data(), data.size());
        // The memo must be on disk before the pointer moves past it; otherwise a crash could keep
        // the new pointer and lose the text.
        file_->Sync();
        file_->WriteAt(0, next, sizeof next);
    } catch (...) {
        Restore(before);  // a full disk half-way: the file goes back to what it was
        throw;
    }
    return block;
}

void TMemoFile::LockForWriting() {
    // The header range stands for the whole file: writers exclude each other by it for up to 5
    // seconds of waiting, and the memo blocks themselves are not locked.
    if (!LockWaiting(*file_, 0, kHeaderSize, 5000))
        throw Exception(Name() + ": the memo file is busy (another user is writing a memo); try again.");
}

void TMemoFile::UnlockForWriting() { file_->Unlock(0, kHeaderSize); }

TMemoFile::TMark TMemoFile::Mark() {
    TMark mark;
    mark.size = file_->Size();
    file_->ReadAt(0, mark.nextFree, sizeof mark.nextFree);
    return mark;
}

// Runs while Write handles an exception, so failures are swallowed here and the caller gets the
// original error.
void TMemoFile::Restore(const TMark& mark) noexcept {
    try {
        file_->WriteAt(0, mark.nextFree, sizeof mark.nextFree);
        file_->Truncate(mark.size);
    } catch (...) {
        // The disk refuses even that: nothing refers to the blocks past the old end.
    }
}
