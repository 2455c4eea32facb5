// The records pass of table mode: the table file copied to its output byte for byte (the
// header with its language-driver byte set, every record, deleted ones included, and what
// follows the records), the chosen character fields of each record converted in place as
// whole texts. Every byte lands at its offset in the input, so workers read, convert and
// write their stretches of records side by side.
#pragma once

#include "Converter.h"
#include "DbfTable.h"
#include "io/OutputFile.h"
#include "table/TableReport.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct TRecordsJob {
    const TDbfTable* table = nullptr;                 // open and locked; only its reading calls are used
    std::vector<std::size_t> fields;                  // indexes of the C fields to convert, increasing
    std::uint8_t languageDriver = 0;                  // for byte 29 of the output's header
    const cvconvert::Converter* converter = nullptr;  // cloned for each worker
    bool count = true;                                // fill the report (else the converter's fastest path)
    std::size_t keep = 0;                             // with count: the findings of each conversion to place
    TFindingBound* bound = nullptr;  // with --strict: records past the first finding are not needed
    unsigned threads = 1;            // at most; fewer for small tables
    std::atomic<std::uint64_t>* done = nullptr;  // records converted so far, for a progress line
    const std::atomic<bool>* stop = nullptr;     // set by another part of the run that failed
};

// Writes the converted table file to `out` (a regular file: written with WriteAt) and
// returns what it met: a report with an entry for each of job.fields (when job.count), the
// record count and the deleted ones. Raises the first Exception that a read or a write met; the other workers
// stop at their next stretch, and `out` is left uncommitted.
TTableReport ConvertRecords(const TRecordsJob& job, Output& out);
