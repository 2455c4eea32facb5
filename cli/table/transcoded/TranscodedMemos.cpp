/*
 * Builds the new memo file front to back while the table's records are read in order.
 * WriteTranscodedMemoFile hands each memo pointer to MemoCopier::Place, which copies or converts
 * the memo at the end of the new file and returns its new block number. MemoWriter stages the
 * output and lets the lengths, known only afterwards, be put in behind it. Finish must come last:
 * it sets the next free block and writes out what is still staged.
 */
#include "table/transcoded/TranscodedMemos.h"

#include "Exception.h"
#include "table/transcoded/FieldTranscoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kHeaderBytes = 512;        // of every kind of memo file
constexpr std::size_t kRecordsBytes = 1u << 17;  // records read at once
constexpr std::size_t kPiece = 1u << 16;         // of a memo's text read at once
constexpr std::size_t kStaged = 1u << 20;        // bytes gathered before they are written

void StoreBig(char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(v >> (24 - 8 * k));
}
void StoreLittle(char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(v >> (8 * k));
}

// The new memo file, written from its start on through a buffer; a place already passed may
// be written again (a block's length, known once its text is converted).
class MemoWriter {
public:
    explicit MemoWriter(Output& out) : out_(out) {}
    ~MemoWriter() = default;

    // The offset in the new file of the next byte appended, whether the bytes before it are staged
    // or written.
    std::uint64_t At() const { return start_ + staged_.size(); }
    void Append(const char* data, std::size_t n) {
        staged_.append(data, n);
        if (staged_.size() >= kStaged) Flush();
    }
    void Fill(char byte, std::size_t n) { staged_.append(n, byte); }
    // The range must have been appended by a single call. Append flushes only after taking its
    // bytes whole, so such a range lies either wholly in the buffer or wholly in the file, and is
    // not split between them.
    void Overwrite(std::uint64_t at, const char* data, std::size_t n) {
        if (at >= start_) {
            std::memcpy(staged_.data() + (at - start_), data, n);
            return;
        }
        out_.WriteAt(data, n, at);
    }
    // The destructor does not call this, so bytes staged after the last flush are lost unless
    // Finish runs.
    void Flush() {
        out_.WriteAt(staged_.data(), staged_.size(), start_);
        start_ += staged_.size();
        staged_.clear();
    }

private:
    Output& out_;
    std::uint64_t start_ = 0;
    std::string staged_;
};

class MemoCopier {
public:
    // The members are initialised in the order of their declaration, which this list relies on:
    // blockSize_ before firstBlock_, transcoder_ before in_, and in_ before out_, whose size is
    // the bound for a full in_.
    MemoCopier(const TranscodedMemoWork& work, const cvconvert::Transcoder& prototype, TableAccount& account)
        : work_(work),
          memo_(*work.table.Memo()),
          blockSize_(memo_.BlockSize()),
          firstBlock_((std::max<std::uint64_t>(kHeaderBytes, 1) + blockSize_ - 1) / blockSize_),
          writer_(work.out),
          transcoder_(prototype),
          account_(account),
          newBlockOf_(memo_.Size() / blockSize_ + 1, 0),
          in_(kPiece + transcoder_.MaxCarry(), '\0'),
          out_(transcoder_.Bound(in_.size()), '\0') {
        // The header is filled up to whole blocks, so that the first memo begins on a block
        // boundary: 8 blocks of 64 bytes, or one of 1024 with zeros after the 512 bytes read. It
        // takes at least one block, so no memo is placed at block 0, which can therefore mean
        // "none" in newBlockOf_.
        std::string header(firstBlock_ * blockSize_, '\0');
        const std::size_t got = memo_.ReadBytes(0, header.data(), std::min<std::size_t>(header.size(), 512));
        if (got < 24) throw Exception(memo_.Name() + ": the memo file's header is cut short.");
        writer_.Append(header.data(), header.size());
    }

    // The block in the new file of the memo at `block` of field `index`.
    std::uint32_t Place(std::uint32_t block, std::size_t index, std::uint64_t record, bool convert,
                        FieldCounts* counts) {
        if (block == 0) return 0;
        // A memo met before is not written again, nor are its counts added again: they stay with
        // the record that reached it first.
        if (block < newBlockOf_.size() && newBlockOf_[block] != 0) return newBlockOf_[block];
        const TDbfField& f = work_.table.Fields()[index];
        const TMemoFile::TExtent extent = memo_.Locate(block, f.name);
        const std::uint64_t start = std::uint64_t(block) * blockSize_;
        const std::uint64_t blockAt = writer_.At();
        // What lies between the block's start and the text: 8 bytes of block header, or nothing
        // for dBASE III. It is copied first, so that the bytes before the length stay as they
        // were.
        std::string head(static_cast<std::size_t>(extent.offset - start), '\0');
        Read(start, head.data(), head.size());
        writer_.Append(head.data(), head.size());
        std::uint64_t length = 0;
        if (convert && extent.text) {
            // Entered before the conversion, so that the findings are booked under this record and
            // field.
            account_.account.Enter(record, static_cast<std::uint32_t>(index));
            cvconvert::Tally met;
            length = Convert(extent, met);
            counts->Add(record, met);
        } else {
            length = Copy(extent);
        }
        // Leaves room for the 8 bytes that dBASE IV counts in the length, so the sum below cannot
        // overflow 32 bits.
        if (length > 0xFFFFFFFFu - head.size())
            throw Exception(work_.out.Name() + ": the memo of field " + f.name + " in record " +
                            std::to_string(record) + " would be longer than a memo block can say.");
        if (head.size() == 8) {  // FoxPro's big-endian length, or dBASE IV's with its header
            char stored[4];
            // For a text of 100 bytes FoxPro stores 100 and dBASE IV 108.
            if (memo_.Kind() == TMemoFile::TKind::FoxPro)
                StoreBig(stored, static_cast<std::uint32_t>(length));
            else
                StoreLittle(stored, static_cast<std::uint32_t>(length + 8));
            writer_.Overwrite(blockAt + 4, stored, sizeof stored);
        } else {
            writer_.Append("\x1A\x1A", 2);  // dBASE III's end of a memo
        }
        // Filled up to a whole block, which keeps the next memo's start a multiple of the block
        // size. With blocks of 64 bytes, a header of 8 and a text of 100 use 108 bytes, take 2
        // blocks and get 20 bytes of filling.
        const std::uint64_t used = writer_.At() - blockAt;
        const std::uint64_t taken = (used + blockSize_ - 1) / blockSize_;
        writer_.Fill(head.empty() ? '\x1A' : '\0', static_cast<std::size_t>(taken * blockSize_ - used));
        const std::uint64_t placed = blockAt / blockSize_;
        // Keeps block numbers, the next free one included, within 31 bits, so the casts to 32 bits
        // here and in Finish lose nothing.
        if (placed + taken > 0xFFFFFFFFu / 2)
            throw Exception(work_.out.Name() +
                            ": the new memo file would need more blocks than a memo "
                            "pointer can name.");
        if (block < newBlockOf_.size()) newBlockOf_[block] = static_cast<std::uint32_t>(placed);
        return static_cast<std::uint32_t>(placed);
    }

    // The header's first four bytes name the next free block, in the byte order of the file's
    // kind. The division is exact, since the header and each memo are filled to whole blocks.
    void Finish() {
        char next[4];
        const auto blocks = static_cast<std::uint32_t>(writer_.At() / blockSize_);
        if (memo_.Kind() == TMemoFile::TKind::FoxPro)
            StoreBig(next, blocks);
        else
            StoreLittle(next, blocks);
        writer_.Overwrite(0, next, sizeof next);
        writer_.Flush();
    }

private:
    void Read(std::uint64_t at, char* buffer, std::size_t n) const {
        if (memo_.ReadBytes(at, buffer, n) != n)
            throw Exception(memo_.Name() + ": the memo file became shorter while it was converted.");
    }

    std::uint64_t Copy(const TMemoFile::TExtent& extent) {
        for (std::uint64_t at = 0; at < extent.length;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, extent.length - at));
            Read(extent.offset + at, in_.data(), n);
            writer_.Append(in_.data(), n);
            at += n;
        }
        return extent.length;
    }

    // Converts the text in pieces of 64 KiB. Bytes that the transcoder leaves unread at the end of
    // a piece, such as the first half of a pair, move to the front of in_ and the next piece is
    // read in behind them. An empty text still makes one final call.
    std::uint64_t Convert(const TMemoFile::TExtent& extent, cvconvert::Tally& met) {
        std::uint64_t read = 0, written = 0;  // of the text
        std::size_t held = 0;                 // carried bytes at the start of in_
        for (;;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, extent.length - read));
            Read(extent.offset + read, in_.data() + held, n);
            read += n;
            const bool final = read == extent.length;
            cvconvert::Tally piece;
            // The offset passed is that of in_'s first byte in the text. If a text of 70,000 bytes
            // leaves 1 byte of its first 65,536 unread, the second call has held 1 and n 4,464,
            // and so begins at 65,535.
            const cvconvert::Transcoder::Done done = transcoder_.ConvertPiece(
                in_.data(), held + n, final, read - held - n, out_.data(), account_.account, &piece);
            met += piece;
            writer_.Append(out_.data(), done.written);
            written += done.written;
            held = held + n - done.read;
            // memmove, because the source and the target may overlap.
            std::memmove(in_.data(), in_.data() + done.read, held);
            if (final) return written;
        }
    }

    const TranscodedMemoWork& work_;
    const TMemoFile& memo_;
    const std::uint64_t blockSize_;
    const std::uint64_t firstBlock_;
    MemoWriter writer_;
    FieldTranscoder transcoder_;
    TableAccount& account_;
    std::vector<std::uint32_t> newBlockOf_;  // by the input's block: the new one, 0 while none
    std::string in_, out_;
};

}  // namespace

std::vector<std::size_t> MemoPointerFields(const TDbfTable& table) {
    std::vector<std::size_t> fields;
    for (std::size_t i = 0; i < table.Fields().size(); ++i)
        if (table.Fields()[i].IsMemo()) fields.push_back(i);
    return fields;
}

std::uint64_t WriteTranscodedMemoFile(const TranscodedMemoWork& work, const cvconvert::Transcoder& prototype,
                                      TableAccount& account, std::vector<std::uint32_t>& blocks,
                                      const std::function<bool(std::uint64_t record)>& needed) {
    const TDbfTable& t = work.table;
    MemoCopier copier(work, prototype, account);
    const std::size_t m = work.memoFields.size();
    blocks.assign(static_cast<std::size_t>(t.RecordCount()) * m, 0);
    std::vector<bool> convert(t.Fields().size(), false);
    for (std::size_t index : work.convert) convert[index] = true;
    // Stays null for a field that is not converted; Place uses the pointer only when `convert` is
    // true.
    std::vector<FieldCounts*> counts(t.Fields().size(), nullptr);
    for (std::size_t index : work.convert) counts[index] = &account.fields[index];
    const std::size_t length = t.RecordLength();
    // Records of 100 bytes are read 1,310 at a time.
    const std::size_t perRead = std::max<std::size_t>(1, kRecordsBytes / length);
    std::string records(perRead * length, '\0');
    for (std::uint64_t first = 0; first < t.RecordCount(); first += perRead) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(perRead, t.RecordCount() - first));
        t.ReadRecords(first, count, records.data());
        for (std::size_t r = 0; r < count; ++r) {
            // Records are numbered from 1, which leaves 0 free to mean that no finding stopped the
            // run.
            const std::uint64_t number = first + r + 1;
            // Returns without Finish, as the strict stop below does: staged bytes are dropped and
            // the next free block is not set, so the new file is incomplete. Since 0 is also the
            // result of a full run, the caller has to know from `needed` itself which it was.
            if (!needed(number)) return 0;
            const std::string_view record(records.data() + r * length, length);
            for (std::size_t k = 0; k < m; ++k) {
                const std::size_t index = work.memoFields[k];
                blocks[(first + r) * m + k] =
                    copier.Place(t.MemoBlock(record, index), index, number, convert[index], counts[index]);
                // Asked after each memo, so the number returned is that of the record whose memo
                // led to the stop.
                if (account.account.StopsAt() != nullptr) return number;
            }
        }
    }
    copier.Finish();
    return 0;
}
