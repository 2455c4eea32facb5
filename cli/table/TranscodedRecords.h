// The records of a table written anew in another code set, in ranges that threads take side by
// side (see RecordRanges.h), in two passes. The measuring pass converts each chosen character
// field's value (see ValueOf) of every record, deleted ones included, keeps the account of what
// it met and learns how wide each field must be; a value longer than its limit (ValueLimit) is
// noted, the first in table order, or with --truncate counted as a cut. The writing pass
// converts the values again, each cut at a character's boundary to its field's new width and
// padded as it was, copies every other field's bytes (a memo field's pointer set to the new
// memo file's block) and the deletion flag, and writes the range at its place in the new
// layout.
#pragma once

#include "DbfTable.h"
#include "Transcoder.h"
#include "io/OutputFile.h"
#include "table/FieldTranscoder.h"
#include "table/RecordRanges.h"
#include "table/TableAccount.h"
#include "table/TranscodedLayout.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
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

// What the measuring pass learned of some ranges, joined in their order.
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
};

// Where the writing pass puts the records, and the memo pointers it writes.
struct TranscodedRecordTarget {
    const TableLayout& layout;
    std::uint64_t headerLength;                    // of the new table (the input's)
    const std::vector<std::size_t>& memoFields;    // indexes of every memo-pointer field
    const std::vector<std::uint32_t>* memoBlocks;  // record r's field k at r * memoFields.size() + k
    Output& out;
};

// One thread's work on ranges. Not thread-safe.
class TranscodedRecords {
public:
    TranscodedRecords(const TranscodedRecordWork& work, const cvconvert::Transcoder& prototype);

    // The measuring pass over range `range`: adds to `account` what its level asks for and
    // each field's counts, and to `measure` the widths, overflows and cuts. Under --strict a
    // range ends at its first finding, and Measure returns true.
    bool Measure(std::uint64_t range, TableAccount& account, struct Measure& measure);

    // The writing pass over range `range`.
    void Write(std::uint64_t range, const TranscodedRecordTarget& target);

private:
    // Reads the range's records into buffer_; returns the first record's index and the count.
    std::pair<std::uint64_t, std::size_t> Read(std::uint64_t range);

    const TranscodedRecordWork& work_;
    FieldTranscoder transcoder_;
    std::string buffer_, out_;
};
