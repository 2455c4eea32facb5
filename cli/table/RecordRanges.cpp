/*
 * Converts one range of records at a time: read it, note its memo pointers, convert the chosen
 * fields in the same buffer, then pass the buffer to the sink. Calls for different ranges share
 * the work description and its progress counter, while buffer, sink and account come from the
 * caller. Damaged memo pointers do not end a range; they are only flagged.
 */
#include "table/RecordRanges.h"

#include "Exception.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kRangeBytes = 1u << 18;  // what one thread reads, converts and writes at once

// The C text of a field: its bytes up to the first zero byte, as dBASE readers take it.
std::size_t FieldTextLength(const char* field, std::size_t width) {
    const void* zero = std::memchr(field, '\0', width);
    return zero == nullptr ? width : static_cast<std::size_t>(static_cast<const char*>(zero) - field);
}

}  // namespace

// With records of 100 bytes a range holds 262144 / 100 = 2621; a table of 1000000 records then
// needs 382 ranges, rounded up, the last with 1399 records. A record longer than the range size
// still gets a range of its own, so perRange is never zero.
RecordRanges::RecordRanges(const TDbfTable& table)
    : perRange(std::max<std::size_t>(1, kRangeBytes / table.RecordLength())),
      count((table.RecordCount() + perRange - 1) / perRange) {}

void RecordRangeConverter::NoteMemos(const char* records, std::size_t count) {
    const TDbfTable& t = work_.table;
    const std::size_t length = t.RecordLength();
    for (std::size_t r = 0; r < count; ++r) {
        const std::string_view record(records + r * length, length);
        for (std::size_t k = 0; k < work_.memoFields.size(); ++k) {
            std::uint32_t block = 0;
            try {
                block = t.MemoBlock(record, work_.memoFields[k]);
            } catch (const Exception&) {
                work_.memos->SetDamaged();  // named in the order of the records after the ranges
                continue;
            }
            if (block != 0) work_.memos->Add(k, block);
        }
    }
}

bool RecordRangeConverter::Convert(std::uint64_t range, char* const buffer, ByteSink& sink,
                                   TableAccount& account) {
    const TDbfTable& t = work_.table;
    const std::size_t length = t.RecordLength();
    const std::uint64_t first = range * work_.ranges.perRange;
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(work_.ranges.perRange, t.RecordCount() - first));
    t.ReadRecords(first, count, buffer);
    // Done before the converting loop, so that the pointers are taken from the bytes as they were
    // read.
    if (work_.memos != nullptr) NoteMemos(buffer, count);
    const bool counting = account.account.Level() != Accounting::None;
    // The pointers stay valid while later fields are inserted, because a std::map does not move
    // its elements.
    std::vector<FieldCounts*> counts;  // of each of work_.fields
    for (std::size_t index : work_.fields) counts.push_back(&account.fields[index]);
    for (std::size_t r = 0; r < count; ++r) {
        char* record = buffer + r * length;
        account.deleted += record[0] == '*';
        for (std::size_t k = 0; k < work_.fields.size(); ++k) {
            const TDbfField& f = t.Fields()[work_.fields[k]];
            char* text = record + f.offset;
            const std::size_t n = FieldTextLength(text, f.width);
            if (!counting) {  // nothing to keep: the converter's fastest path, and on
                converter_.Convert(text, n, true, 0, account.account);
                continue;
            }
            // Records are counted from 0 within the table here and reported from 1, hence the
            // added one.
            account.account.Enter(first + r + 1, static_cast<std::uint32_t>(work_.fields[k]));
            cvconvert::Tally met;
            converter_.Convert(text, n, true, 0, account.account, &met);
            counts[k]->Add(first + r + 1, met);
            if (account.account.StopsAt() != nullptr) {
                // Puts no bytes and marks the end of the run, so nothing of this range reaches the
                // sink. The range's records are not added to the account or the progress counter,
                // though deleted ones met so far are.
                sink.Put(buffer, 0, 0, ByteSink::Last::Run);
                return true;
            }
        }
    }
    // The counts follow the write: if it throws, this range is not counted as converted.
    sink.Put(buffer, count * length, 0, ByteSink::Last::Range);
    account.records += count;
    work_.done.fetch_add(count, std::memory_order_relaxed);
    return false;
}
