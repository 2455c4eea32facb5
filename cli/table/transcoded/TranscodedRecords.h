// The records of a table written anew in another code set, in ranges that threads take side by
// side (see RecordRanges.h), each value converted once. The converting pass converts each
// chosen character field's value (see ValueOf) of every record, deleted ones included, keeps
// the account of what it met, learns how wide each field must be, and writes the range at its
// place in the widest layout (WidestLayout), where every value fits: each value cut at a
// character's boundary to its field's width there and padded as it was, every other field's
// bytes and the deletion flag copied. A value longer than its limit (ValueLimit) is noted, the
// first in table order, or with --truncate counted as a cut. Once the widths are known, the
// settling pass moves the records from the widest layout into the measured one, in the same
// file: each field's first bytes (a value and its padding) copied, a memo field's pointer set
// to the new memo file's block.
#pragma once

#include "DbfTable.h"
#include "Transcoder.h"
#include "io/OutputFile.h"
#include "table/transcoded/FieldTranscoder.h"
#include "table/RecordRanges.h"
#include "table/TableAccount.h"
#include "table/transcoded/TranscodedLayout.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The values of one field that --truncate cut, and the first records that held them.
struct Cuts {
    std::uint64_t count = 0;
    FirstRecords records;

    void Join(const Cuts& other);
};

// What the converting pass learned of some ranges, joined in their order.
struct Measure {
    // A value longer than its field's limit: where it is and how long it was converted.
    struct Overflow {
        std::uint64_t record;  // from 1
        std::size_t field;     // the field's index in the table
        std::size_t bytes;
    };

    std::vector<std::size_t> longest;       // by position in the chosen C fields
    std::optional<Overflow> firstOverflow;  // without --truncate, the first in table order
    std::map<std::size_t, Cuts> cuts;       // with --truncate, by the field's index

    void Join(const Measure& other);
};

// What the ranges of one table share.
struct TranscodedRecordWork {
    const TDbfTable& table;                  // open and locked; only its reading calls are used
    const std::vector<std::size_t>& fields;  // indexes of the C fields to convert, increasing
    const RecordRanges& ranges;
    cvconvert::TextCode to;  // the code set written, for cuts at a character's boundary
    bool truncate;
    std::atomic<std::uint64_t>& done;  // records gone through, for a progress line
    std::uint64_t headerLength;        // of the new table (the input's)
    Output& out;                       // the new table
};

// Where the converting pass writes.
struct WidestTarget {
    const TableLayout& layout;  // WidestLayout's
    bool writeback;             // the layout is the final one: start writing it to disk
};

// Where the settling pass moves the records, and the memo pointers it writes.
struct SettledTarget {
    const TableLayout& from;                       // the widest layout, where the records are
    const TableLayout& layout;                     // the measured one, no wider in any field
    const std::vector<std::size_t>& memoFields;    // indexes of every memo-pointer field
    const std::vector<std::uint32_t>* memoBlocks;  // record r's field k at r * memoFields.size() + k
    // read(range) is called once the range's records in the widest layout are read;
    // mayWrite(range) before they are written in the measured one, where they may cover bytes
    // of earlier ranges: it returns once those are read, false when the run has stopped.
    const std::function<void(std::uint64_t range)>& read;
    const std::function<bool(std::uint64_t range)>& mayWrite;
};

// The first record's index of range `range` (from 0) and its count of records.
std::pair<std::uint64_t, std::size_t> RecordSpan(const TranscodedRecordWork& work, std::uint64_t range);

// One thread's converting pass over ranges. Not thread-safe.
class TranscodedRecords {
public:
    TranscodedRecords(const TranscodedRecordWork& work, const cvconvert::Transcoder& prototype);

    // The converting pass over range `range`: adds to `account` what its level asks for and
    // each field's counts, and to `measure` the widths, overflows and cuts, and writes the
    // range in `target`'s layout. Under --strict a range ends at its first finding, unwritten,
    // and Convert returns true.
    bool Convert(std::uint64_t range, const WidestTarget& target, TableAccount& account,
                 struct Measure& measure);

private:
    const TranscodedRecordWork& work_;
    FieldTranscoder transcoder_;
    std::string buffer_, out_;
};

// One thread's settling pass over ranges. Not thread-safe.
class SettledRecords {
public:
    explicit SettledRecords(const TranscodedRecordWork& work) : work_(work) {}

    // The settling pass over range `range`.
    void Settle(std::uint64_t range, const SettledTarget& target);

private:
    const TranscodedRecordWork& work_;
    std::string buffer_, out_;
};
