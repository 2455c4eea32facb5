// The memo pass of table mode: the memo file copied to its output byte for byte, then the
// text of every memo that a chosen memo field points to converted where it lies, so that
// every block keeps its offset and length and the table's pointers stay valid. A memo that
// several records share is converted once; memos that overlap, which only a damaged file
// has, are refused. FoxPro blocks marked as pictures or other binary data are copied as
// they are.
#pragma once

#include "Converter.h"
#include "DbfTable.h"
#include "io/OutputFile.h"
#include "table/TableReport.h"

#include <atomic>
#include <vector>

struct TMemosJob {
    const TDbfTable* table = nullptr;  // open, locked, with a memo file
    std::vector<std::size_t> fields;   // indexes of the M fields to convert, increasing
    cvconvert::Converter* converter = nullptr;
    bool count = true;                        // fill the report
    std::size_t keep = 0;                     // with count: the findings of each piece to place
    TFindingBound* bound = nullptr;           // with --strict: records past the first finding are not needed
    const std::atomic<bool>* stop = nullptr;  // set by another part of the run that failed
};

// Writes the converted memo file to `out` and returns a report with an entry for each of
// job.fields when job.count (records and deleted are not counted here). Raises Exception naming the file
// on a read or write error or a damaged memo pointer; `out` is left uncommitted.
TTableReport ConvertMemos(const TMemosJob& job, Output& out);
