// The records of a table converted in ranges that threads take side by side: a range is read
// at once, the pointers of its chosen memo fields are noted for the memo file (MemoStarts.h),
// the chosen character fields of each record, deleted ones included, are converted in the
// buffer as whole texts (a field's text ends at its first zero byte, as dBASE readers take it),
// and the range is handed to a sink that writes it where it was.
#pragma once

#include "Converter.h"
#include "DbfTable.h"
#include "run/AccountedConverter.h"
#include "run/StreamLoop.h"
#include "table/memo/MemoStarts.h"
#include "table/TableAccount.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// How a table's records are cut into ranges: about 256 KiB of records each, at least one.
struct RecordRanges {
    explicit RecordRanges(const TDbfTable& table);

    std::uint64_t perRange = 1;  // records in a range (the last may hold fewer)
    std::uint64_t count = 0;     // ranges

    // The range that holds `record` (from 1).
    std::uint64_t Of(std::uint64_t record) const { return (record - 1) / perRange; }
    // The bytes of a range's records (of the first ranges; the last may hold fewer).
    std::size_t Bytes(const TDbfTable& table) const {
        return static_cast<std::size_t>(perRange) * table.RecordLength();
    }
};

// What the ranges of one table share.
struct RecordWork {
    const TDbfTable& table;                  // open and locked; only its reading calls are used
    const std::vector<std::size_t>& fields;  // indexes of the C fields to convert, increasing
    const RecordRanges& ranges;
    std::atomic<std::uint64_t>& done;  // records converted so far, for a progress line
    MemoStarts* memos;                 // where the memo pointers go, when the memo file is converted
    const std::vector<std::size_t>& memoFields;  // indexes of the M fields to convert, increasing
};

// One thread's converter of ranges. Not thread-safe.
class RecordRangeConverter {
public:
    RecordRangeConverter(const RecordWork& work, const cvconvert::Converter& prototype)
        : work_(work), converter_(prototype) {}

    // Converts range `range` in `buffer` (room for RecordRanges::Bytes) and hands it to
    // `sink`, adding to `account` what its level asks for and each field's counts. Under --strict, a range
    // ends at its first finding, unwritten (a strict run that finds something writes nothing), and Convert
    // returns true. Raises Exception when the table cannot be read or the output written.
    bool Convert(std::uint64_t range, char* buffer, ByteSink& sink, TableAccount& account);

private:
    // Notes the memo pointers of `count` records in `records`.
    void NoteMemos(const char* records, std::size_t count);

    const RecordWork& work_;
    AccountedConverter converter_;
};
