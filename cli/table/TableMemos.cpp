/*
 * Copies the memo file whole, then walks the table's records in order and overwrites each chosen
 * text memo in the copy with its converted bytes. Source bytes are always read from the input memo
 * file, never from the output, so earlier writes cannot affect later reads. A block map makes sure
 * that a shared memo is converted once and that overlapping ones raise an exception. The walk can
 * end early, through the stop flag or the bound, with the report filled so far.
 */
#include "table/TableMemos.h"

#include "Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kBufferBytes = 1u << 17;

// Which blocks of the memo file hold a memo converted so far, and which begin one.
class TBlockMap {
public:
    explicit TBlockMap(std::uint64_t blocks) : begins_(blocks), covered_(blocks) {}

    // Marks the blocks [first, first + count) as one memo. False when it was marked already
    // (a memo that another record shares); throws when it overlaps another memo.
    bool Claim(std::uint64_t first, std::uint64_t count, const AnsiString& memoName,
               const AnsiString& field) {
        // This test precedes the overlap check, since a shared memo would otherwise be taken for
        // one that overlaps itself. Only the first block is compared, not the count.
        if (first < begins_.size() && begins_[first]) return false;
        // Cut to the map's size, so that a memo reaching beyond the file's end does not index past
        // the vectors.
        const std::uint64_t end = std::min<std::uint64_t>(first + count, covered_.size());
        for (std::uint64_t b = first; b < end; ++b)
            if (covered_[b])
                throw Exception(memoName + ": memo of field " + field + " at block " + std::to_string(first) +
                                " overlaps another memo at block " + std::to_string(b) +
                                "; the memo file is damaged.");
        for (std::uint64_t b = first; b < end; ++b) covered_[b] = true;
        if (first < begins_.size()) begins_[first] = true;
        return true;
    }

private:
    std::vector<bool> begins_, covered_;
};

class TMemoConverter {
public:
    // The buffer holds the longest carry plus 128 KiB, so a pass that starts with bytes left over
    // still has room for fresh ones. Copying and converting both use it, one after the other.
    TMemoConverter(const TMemosJob& job, Output& out)
        : job_(job),
          memo_(*job.table->Memo()),
          out_(out),
          buffer_(job.converter->MaxCarry() + kBufferBytes, '\0') {}

    // Converts the text of `extent`, the memo of field `index` in `record`, where it lies in
    // `out`, adding what it met to `field` and `report`.
    void Convert(const TMemoFile::TExtent& extent, std::uint64_t record, std::size_t index,
                 TFieldReport& field, TTableReport& report) {
        const std::uint64_t end = extent.offset + extent.length;
        std::uint64_t at = extent.offset;  // where buffer_[0] lies in the file
        std::size_t carried = 0;
        // Each pass fills the buffer behind the bytes left over from the last one. If 1000 bytes
        // are held and the converter finishes 999, those are written at their old place, one byte
        // moves to the front, and the next read starts one byte after the new position.
        while (at + carried < end) {
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>(buffer_.size() - carried, end - at - carried));
            if (memo_.ReadBytes(at + carried, buffer_.data() + carried, want) != want)
                throw Exception(memo_.Name() + ": the memo file was cut short while it was converted.");
            const std::size_t size = carried + want;
            // Set only when the buffer reaches the memo's end; before that the converter may leave
            // a tail for the next pass.
            const bool final = at + size == end;
            cvconvert::Findings met(job_.keep);
            // The base is the buffer's distance from the start of the memo, so that findings of
            // later passes are placed within the whole memo and not within the buffer.
            met.base = at - extent.offset;
            const std::size_t done =
                job_.converter->Convert(buffer_.data(), size, final, job_.count ? &met : nullptr);
            out_.WriteAt(buffer_.data(), done, at);
            if (job_.count) {
                field.Add(record, met.tally());
                report.Place(met, record, index);
                if (job_.bound != nullptr && (met.tally().blank != 0 || met.tally().passed != 0))
                    job_.bound->Met(record);
            }
            carried = size - done;
            std::memmove(buffer_.data(), buffer_.data() + done, carried);
            at += done;
        }
    }

    // Copies the memo file whole to `out`.
    void CopyFile() {
        const std::uint64_t size = memo_.Size();
        for (std::uint64_t at = 0; at < size;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size(), size - at));
            const std::size_t got = memo_.ReadBytes(at, buffer_.data(), want);
            if (got != want)
                throw Exception(memo_.Name() + ": the memo file was cut short while it was copied.");
            out_.Write(buffer_.data(), got);
            at += got;
        }
    }

private:
    const TMemosJob& job_;
    const TMemoFile& memo_;
    Output& out_;
    std::string buffer_;
};

}  // namespace

TTableReport ConvertMemos(const TMemosJob& job, Output& out) {
    const TDbfTable& t = *job.table;
    const TMemoFile& memo = *t.Memo();
    TMemoConverter converter(job, out);
    // The copy comes first because the conversion only overwrites parts of it. It is made even
    // when no field is chosen.
    converter.CopyFile();

    TTableReport report;
    if (job.fields.empty()) return report;
    std::vector<TFieldReport*> slots;  // the report of each of job.fields
    for (std::size_t index : job.fields) slots.push_back(&report.fields[index]);
    const std::uint64_t blockSize = memo.BlockSize();
    // The added one covers a partly filled last block: 1000 bytes in blocks of 512 give 1 + 1 = 2.
    TBlockMap blocks(memo.Size() / blockSize + 1);
    const std::size_t length = t.RecordLength();
    const std::size_t perRead = std::max<std::size_t>(1, kBufferBytes / length);
    std::string records(perRead * length, '\0');
    for (std::uint64_t first = 0; first < t.RecordCount(); first += perRead) {
        // Tested once a read, whereas the bound is tested for every record.
        if (job.stop != nullptr && job.stop->load()) return report;
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(perRead, t.RecordCount() - first));
        t.ReadRecords(first, count, records.data());
        for (std::size_t r = 0; r < count; ++r) {
            if (job.bound != nullptr && job.bound->Past(first + r + 1)) return report;
            const std::string_view record(records.data() + r * length, length);
            for (std::size_t k = 0; k < job.fields.size(); ++k) {
                const TDbfField& f = t.Fields()[job.fields[k]];
                const std::uint32_t block = t.MemoBlock(record, job.fields[k]);
                if (block == 0) continue;
                const TMemoFile::TExtent extent = memo.Locate(block, f.name);
                // Counts blocks from the one pointed to up to the end of the text, rounded up,
                // including anything before the text. Block 3 of 512 bytes with 600 bytes of text
                // at offset 1544 gives (2144 - 1536 + 511) / 512 = 2.
                const std::uint64_t span =
                    (extent.offset + extent.length - std::uint64_t(block) * blockSize + blockSize - 1) /
                    blockSize;
                // Blocks are claimed before the text flag is looked at, so that binary memos also
                // take part in the overlap check. An empty memo claims at least its own block.
                if (!blocks.Claim(block, std::max<std::uint64_t>(span, 1), memo.Name(), f.name) ||
                    !extent.text)
                    continue;
                converter.Convert(extent, first + r + 1, job.fields[k], *slots[k], report);
            }
        }
    }
    return report;
}
