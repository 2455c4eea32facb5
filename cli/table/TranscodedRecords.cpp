/*
 * Converts a table's character fields twice, range by range: Measure keeps only the lengths and
 * what was met, and Write, given a layout with the new widths, converts again and puts the bytes
 * at their final offsets. Both fetch records through Read into a buffer reused from range to
 * range, so an object serves one thread at a time. What a range met goes into the account and
 * measure the caller passes in, and Join combines measures afterwards.
 */
#include "table/TranscodedRecords.h"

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
    // Of two overflows the lower (record, field) pair stays: (7, 2) beats (7, 4), and (7, 4) beats
    // (9, 0), so the one kept does not depend on the order of joining.
    if (other.firstOverflow &&
        (!firstOverflow || std::pair(other.firstOverflow->record, other.firstOverflow->field) <
                               std::pair(firstOverflow->record, firstOverflow->field)))
        firstOverflow = other.firstOverflow;
    for (const auto& [field, cuts] : other.cuts) this->cuts[field].Join(cuts);
}

TranscodedRecords::TranscodedRecords(const TranscodedRecordWork& work, const cvconvert::Transcoder& prototype)
    : work_(work), transcoder_(prototype) {}

std::pair<std::uint64_t, std::size_t> TranscodedRecords::Read(std::uint64_t range) {
    const TDbfTable& t = work_.table;
    const std::uint64_t first = range * work_.ranges.perRange;
    // The last range may be short: with 2500 records and 1000 to a range, range 2 starts at 2000
    // and holds 500. A range starting beyond the last record must not be asked for, as the
    // unsigned subtraction would wrap.
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(work_.ranges.perRange, t.RecordCount() - first));
    buffer_.resize(count * t.RecordLength());
    t.ReadRecords(first, count, buffer_.data());
    return {first, count};
}

bool TranscodedRecords::Measure(std::uint64_t range, TableAccount& account, struct Measure& measure) {
    const TDbfTable& t = work_.table;
    const std::size_t length = t.RecordLength();
    const auto [first, count] = Read(range);
    measure.longest.resize(work_.fields.size(), 0);
    const bool counting = account.account.Level() != Accounting::None;
    std::vector<FieldCounts*> counts;  // of each of work_.fields
    // Looking a field up creates its entry, so it is reported even if the range has no record. The
    // pointers stay valid because a std::map does not move its elements.
    for (std::size_t index : work_.fields) counts.push_back(&account.fields[index]);
    for (std::size_t r = 0; r < count; ++r) {
        const std::string_view record(buffer_.data() + r * length, length);
        const std::uint64_t number = first + r + 1;
        account.deleted += record[0] == '*';
        for (std::size_t k = 0; k < work_.fields.size(); ++k) {
            const std::size_t index = work_.fields[k];
            const TDbfField& f = t.Fields()[index];
            const FieldValue value = ValueOf(record.substr(f.offset, f.width));
            if (counting) account.account.Enter(number, static_cast<std::uint32_t>(index));
            cvconvert::Tally met;
            const std::size_t bytes =
                transcoder_.Convert(value.text.data(), value.text.size(), account.account, &met).size();
            if (counting) counts[k]->Add(number, met);
            if (bytes > ValueLimit(f)) {
                if (work_.truncate) {
                    Cuts& cuts = measure.cuts[index];
                    ++cuts.count;
                    cuts.records.Add(number);
                } else if (!measure.firstOverflow) {
                    measure.firstOverflow = Measure::Overflow{number, index, bytes};
                }
            }
            // With a limit of 254, a value that converts to 300 bytes asks for a width of 254.
            measure.longest[k] = std::max(measure.longest[k], std::min(bytes, ValueLimit(f)));
            // Leaving here skips the additions below, so `account.records` does not include the
            // records of an unfinished range.
            if (account.account.StopsAt() != nullptr) return true;
        }
    }
    account.records += count;
    work_.done.fetch_add(count, std::memory_order_relaxed);
    return false;
}

void TranscodedRecords::Write(std::uint64_t range, const TranscodedRecordTarget& target) {
    const TDbfTable& t = work_.table;
    const std::vector<TDbfField>& fields = t.Fields();
    const std::size_t length = t.RecordLength();
    const std::size_t newLength = target.layout.recordLength;
    const auto [first, count] = Read(range);
    out_.resize(count * newLength);
    // The measuring pass has already accounted for these values, so what this account receives is
    // dropped.
    Account none;
    std::vector<bool> chosen(fields.size(), false);
    for (std::size_t index : work_.fields) chosen[index] = true;
    std::vector<std::size_t> memoAt(fields.size(), SIZE_MAX);  // position among the memo fields
    for (std::size_t k = 0; k < target.memoFields.size(); ++k) memoAt[target.memoFields[k]] = k;
    for (std::size_t r = 0; r < count; ++r) {
        const std::string_view record(buffer_.data() + r * length, length);
        char* out = out_.data() + r * newLength;
        out[0] = record[0];
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const TDbfField& f = fields[i];
            const std::string_view raw = record.substr(f.offset, f.width);
            char* to = out + target.layout.offsets[i];
            const std::size_t width = target.layout.widths[i];
            if (chosen[i]) {
                const FieldValue value = ValueOf(raw);
                const std::string_view text = transcoder_.Convert(value.text.data(), value.text.size(), none);
                const std::size_t n = CutAtCharacter(work_.to, text.data(), text.size(), width);
                std::memcpy(to, text.data(), n);
                std::memset(to + n, value.padding, width - n);
            } else if (memoAt[i] != SIZE_MAX && target.memoBlocks != nullptr) {
                // With 2 memo fields, the second one of the record with index 5 is entry 5 * 2 + 1
                // = 11.
                const std::uint32_t block =
                    (*target.memoBlocks)[(first + r) * target.memoFields.size() + memoAt[i]];
                const std::string pointer = MemoPointer(f, raw, block);
                std::memcpy(to, pointer.data(), pointer.size());
            } else {
                std::memcpy(to, raw.data(), raw.size());
            }
        }
    }
    // Each range has its own stretch of the file, so ranges can be written in any order. With a
    // header of 200 bytes and new records of 50, a range starting at index 1000 goes to 200 +
    // 50000 = 50200.
    const std::uint64_t at = target.headerLength + first * newLength;
    target.out.WriteAt(out_.data(), out_.size(), at);
    target.out.StartWriteback(at, out_.size());
    work_.done.fetch_add(count, std::memory_order_relaxed);
}
