// What table mode met, field by field: the conversion's tally (code pairs converted, pairs
// with no counterpart written as two spaces, bytes of 0x80 or above in no pair of the source
// code set passed through unchanged) and the first few records, numbered from 1, where the
// last two happened; for --report and --strict, the first few findings of the whole table
// with their places. One report per thread, merged at the end; the summary printed on
// standard error is made from it. Not thread-safe.
#pragma once

#include "AnsiString.h"
#include "CvcodeScan.h"
#include "DbfTable.h"
#include "Findings.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The first records of one kind of finding: increasing, each once, at most kShown of them.
struct TFirstRecords {
    static constexpr std::size_t kShown = 5;
    std::vector<std::uint64_t> records;
    bool more = false;  // records beyond those kept had it too

    void Add(std::uint64_t record);
    void Merge(const TFirstRecords& other);
};

struct TFieldReport {
    cvconvert::Tally tally;
    TFirstRecords blank, passed;

    // Adds what one conversion in `record` (from 1) met.
    void Add(std::uint64_t record, const cvconvert::Tally& met);
    void Merge(const TFieldReport& other);
};

// A finding with its place: the record (from 1), the field's index in the table, and in
// finding.offset the offset within the field's text (a memo's text for a memo field).
struct TPlacedFinding {
    cvconvert::Finding finding;
    std::uint64_t record;
    std::size_t field;

    bool operator<(const TPlacedFinding& other) const;  // table order: record, field, offset
};

// The first findings of one kind in table order, at most kKept, whatever order they come in.
struct TFirstFindings {
    static constexpr std::size_t kKept = 5;
    std::vector<TPlacedFinding> kept;  // in table order

    void Add(const TPlacedFinding& placed);
    void Merge(const TFirstFindings& other);
};

struct TTableReport {
    std::map<std::size_t, TFieldReport> fields;  // by the field's index in the table
    std::uint64_t records = 0;
    std::uint64_t deleted = 0;
    TFirstFindings blank, passed;  // kept only when the converter's Findings keep any

    // Adds what one conversion of field `field` in `record` kept in `met`.
    void Place(const cvconvert::Findings& met, std::uint64_t record, std::size_t field);
    void Merge(const TTableReport& other);
    cvconvert::Tally Total() const;
    // The first finding of either kind, or nullptr.
    const TPlacedFinding* Earliest() const;
};

// For --strict: the lowest record in which any thread has met a finding so far. The earliest
// finding lies in it or before, so the work on records past it may stop. Thread-safe.
class TFindingBound {
public:
    void Met(std::uint64_t record);
    bool Past(std::uint64_t record) const { return record > lowest_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> lowest_{UINT64_MAX};
};

// The place of `placed` for --report and --strict: "paper.dbf: record 7, field LWTM,
// byte 13", the byte counted from 1 within the field's text.
std::string PlaceOf(const TDbfTable& table, const TPlacedFinding& placed);

// The summary's lines for `table` written to `output`, one line for each field in
// `report`, in the table's order. For example:
//   cvconv: paper.dbf: 300 records (2 deleted), 2 fields converted, to paper-big5.dbf
//     LWTM (C): 8210 characters converted, 1 with no counterpart (record 7), 0 bytes ...
std::string FormatSummary(const TDbfTable& table, const AnsiString& output, cvscan::Direction direction,
                          const TTableReport& report);
