// What table mode met, field by field: the conversion's tally (code pairs converted, pairs
// with no counterpart written as two spaces, bytes of 0x80 or above in no pair of the source
// code set passed through unchanged) and the first few records, numbered from 1, where the
// last two happened. One report per thread, merged at the end; the summary printed on
// standard error is made from it. Not thread-safe.
#pragma once

#include "AnsiString.h"
#include "CvcodeScan.h"
#include "DbfTable.h"
#include "Findings.h"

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

struct TTableReport {
    std::map<std::size_t, TFieldReport> fields;  // by the field's index in the table
    std::uint64_t records = 0;
    std::uint64_t deleted = 0;

    void Merge(const TTableReport& other);
};

// The summary's lines for `table` written to `output`, one line for each field in
// `report`, in the table's order. For example:
//   cvconv: paper.dbf: 300 records (2 deleted), 2 fields converted, to paper-big5.dbf
//     LWTM (C): 8210 characters converted, 1 with no counterpart (record 7), 0 bytes ...
std::string FormatSummary(const TDbfTable& table, const AnsiString& output, cvscan::Direction direction,
                          const TTableReport& report);
