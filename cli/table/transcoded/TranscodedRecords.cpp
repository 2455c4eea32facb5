/*
 * Merges what ranges have learned and carries a range of records through either pass. Convert
 * builds a range in out_ from the input table and writes it at an offset worked out from its first
 * record, so threads write side by side without waiting on one another. Settle later reads those
 * bytes back from the output and writes them narrower and nearer the file's front, over bytes that
 * other ranges may still need, so it announces its read and asks leave to write.
 */
#include "table/transcoded/TranscodedRecords.h"

#include <algorithm>
#include <cstring>

void Cuts::Join(const Cuts& other) {
    count += other.count;
    records.Join(other.records);
}

void Measure::Join(const Measure& other) {
    if (longest.size() < other.longest.size()) longest.resize(other.longest.size(), 0);
    for (std::size_t k = 0; k < other.longest.size(); ++k)
        longest[k] = std::max(longest[k], other.longest[k]);
    // Compares by record, then by field, so the result does not hang on the order of joining:
    // record 7, field 2 comes before record 7, field 5 and before record 9, field 0.
    if (other.firstOverflow &&
        (!firstOverflow || std::pair(other.firstOverflow->record, other.firstOverflow->field) <
                               std::pair(firstOverflow->record, firstOverflow->field)))
        firstOverflow = other.firstOverflow;
    for (const auto& [field, cuts] : other.cuts) this->cuts[field].Join(cuts);
}

TranscodedRecords::TranscodedRecords(const TranscodedRecordWork& work, const cvconvert::Transcoder& prototype)
    : work_(work), transcoder_(prototype) {}

// The last range takes what is left: with 1000 records to a range and 2500 in the table, range 2
// gives {2000, 500}. A range that starts past the last record would make the unsigned subtraction
// wrap, so callers must pass ranges that exist.
std::pair<std::uint64_t, std::size_t> RecordSpan(const TranscodedRecordWork& work, std::uint64_t range) {
    const std::uint64_t first = range * work.ranges.perRange;
    return {first, static_cast<std::size_t>(
                       std::min<std::uint64_t>(work.ranges.perRange, work.table.RecordCount() - first))};
}

bool TranscodedRecords::Convert(std::uint64_t range, const WidestTarget& target, TableAccount& account,
                                struct Measure& measure) {
    const TDbfTable& t = work_.table;
    const std::vector<TDbfField>& fields = t.Fields();
    const std::size_t length = t.RecordLength();
    const TableLayout& layout = target.layout;
    const auto [first, count] = RecordSpan(work_, range);
    buffer_.resize(count * length);
    t.ReadRecords(first, count, buffer_.data());
    out_.resize(count * layout.recordLength);
    measure.longest.resize(work_.fields.size(), 0);
    const bool counting = account.account.Level() != Accounting::None;
    std::vector<FieldCounts*> counts;  // of each of work_.fields
    for (std::size_t index : work_.fields) counts.push_back(&account.fields[index]);
    for (std::size_t r = 0; r < count; ++r) {
        const char* record = buffer_.data() + r * length;
        char* out = out_.data() + r * layout.recordLength;
        const std::uint64_t number = first + r + 1;
        account.deleted += record[0] == '*';
        // The bytes between the chosen fields (the deletion flag, the other fields) as they
        // are, each chosen field's value converted.
        std::size_t in = 0, at = 0;  // the record's first byte not yet copied, and its place in out
        for (std::size_t k = 0; k < work_.fields.size(); ++k) {
            const std::size_t index = work_.fields[k];
            const TDbfField& f = fields[index];
            // Depends on the chosen fields coming in increasing order, or f.offset - in would
            // wrap. With the flag, a 4-byte field and a chosen field at offset 5, 10 wide, this
            // copies bytes 0 to 4, and `in` then moves to 15.
            std::memcpy(out + at, record + in, f.offset - in);
            const FieldValue value = ValueOf(std::string_view(record + f.offset, f.width));
            if (counting) account.account.Enter(number, static_cast<std::uint32_t>(index));
            cvconvert::Tally met;
            const std::string_view text =
                transcoder_.Convert(value.text.data(), value.text.size(), account.account, &met);
            if (counting) counts[k]->Add(number, met);
            if (text.size() > ValueLimit(f)) {
                if (work_.truncate) {
                    Cuts& cuts = measure.cuts[index];
                    ++cuts.count;
                    cuts.records.Add(number);
                } else if (!measure.firstOverflow) {
                    measure.firstOverflow = Measure::Overflow{number, index, text.size()};
                }
            }
            const std::size_t width = layout.widths[index];
            // The cut can end short of the width: ten bytes of room take three 3-byte UTF-8
            // characters, and the tenth byte becomes padding.
            const std::size_t n = CutAtCharacter(work_.to, text.data(), text.size(), width);
            char* place = out + layout.offsets[index];
            std::memcpy(place, text.data(), n);
            std::memset(place + n, value.padding, width - n);
            measure.longest[k] = std::max(measure.longest[k], n);
            // Leaves before the write and before the record counts grow, so a stopped range adds
            // nothing to account.records or done.
            if (account.account.StopsAt() != nullptr) return true;
            in = f.offset + f.width;
            at = layout.offsets[index] + width;
        }
        std::memcpy(out + at, record + in, length - in);
    }
    const std::uint64_t at = work_.headerLength + first * layout.recordLength;
    work_.out.WriteAt(out_.data(), out_.size(), at);
    if (target.writeback) work_.out.StartWriteback(at, out_.size());
    account.records += count;
    work_.done.fetch_add(count, std::memory_order_relaxed);
    return false;
}

void SettledRecords::Settle(std::uint64_t range, const SettledTarget& target) {
    const std::vector<TDbfField>& fields = work_.table.Fields();
    const TableLayout &from = target.from, &to = target.layout;
    const auto [first, count] = RecordSpan(work_, range);
    buffer_.resize(count * from.recordLength);
    work_.out.ReadAt(buffer_.data(), buffer_.size(), work_.headerLength + first * from.recordLength);
    // Must follow the ReadAt: from here on later ranges may overwrite these bytes, of which
    // buffer_ now holds the copy.
    target.read(range);
    out_.resize(count * to.recordLength);
    std::vector<std::size_t> memoAt(fields.size(), SIZE_MAX);  // position among the memo fields
    if (target.memoBlocks != nullptr)
        for (std::size_t k = 0; k < target.memoFields.size(); ++k) memoAt[target.memoFields[k]] = k;
    for (std::size_t r = 0; r < count; ++r) {
        const char* record = buffer_.data() + r * from.recordLength;
        char* out = out_.data() + r * to.recordLength;
        out[0] = record[0];
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const char* field = record + from.offsets[i];
            char* place = out + to.offsets[i];
            if (memoAt[i] != SIZE_MAX) {
                // Records count from 0 here, unlike the numbers Convert enters in the account:
                // with two memo fields, the second one of record 5 is at 5 * 2 + 1 = 11.
                const std::uint32_t block =
                    (*target.memoBlocks)[(first + r) * target.memoFields.size() + memoAt[i]];
                const std::string pointer = MemoPointer(fields[i], {field, fields[i].width}, block);
                std::memcpy(place, pointer.data(), pointer.size());
            } else {
                // Drops just padding, since the measured width is never below the longest value
                // that Convert kept.
                std::memcpy(place, field, to.widths[i]);
            }
        }
    }
    // With records going from 50 to 30 bytes, record 100 lands 3000 bytes past the header, where
    // record 60 of the widest layout lay, so that record must have been read first.
    if (!target.mayWrite(range)) return;
    const std::uint64_t at = work_.headerLength + first * to.recordLength;
    work_.out.WriteAt(out_.data(), out_.size(), at);
    work_.out.StartWriteback(at, out_.size());
    work_.done.fetch_add(count, std::memory_order_relaxed);
}
