// A table written anew in another code set, through one scheduler in two passes (see
// TranscodedRecords.h): the converting pass over the records' ranges, which writes them in the
// widest layout, with the new memo file written beside it on one thread (TranscodedMemos.h);
// then, once the widths are known and nothing stands in the way, the settling pass, which
// moves the records into the measured layout in the same file, the new header, and what
// follows the records copied as it is. Each value is converted once. The accounts of the
// ranges are joined in order, so that the summary and the first findings are the same whatever
// the number of threads.
#pragma once

#include "DbfTable.h"
#include "Transcoder.h"
#include "io/OutputFile.h"
#include "report/Accounting.h"
#include "table/TableAccount.h"
#include "table/TableWork.h"
#include "table/transcoded/TranscodedLayout.h"
#include "table/transcoded/TranscodedRecords.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct TranscodedWork {
    const TDbfTable& table;  // open, locked
    const ChosenFields& fields;
    const cvconvert::Transcoder& transcoder;
    cvconvert::TextCode to;  // the code set written
    bool truncate;           // --truncate: a value too long is cut, not an error
    Accounting level;
    unsigned threads;                  // for the records
    Output& tableOut;                  // the new table, a regular file
    Output* memoOut;                   // when the table has a memo file
    std::atomic<std::uint64_t>& done;  // records gone through in the pass, for a progress line
};

// What the converting pass found.
struct Measured {
    TableAccount account;
    Measure measure;
    TableLayout widest;                     // the layout the records are written in
    TableLayout layout;                     // the measured one
    std::vector<std::uint32_t> memoBlocks;  // see WriteTranscodedMemoFile
    std::vector<std::size_t> memoFields;
};

// The converting pass: the records written in the widest layout, and the memo file. Under
// --strict, the pass ends once the first finding in table order is known (the account then
// holds it). The first failure stops every thread and is raised; the outputs are left
// uncommitted.
Measured ConvertTranscodedTable(const TranscodedWork& work);

// The new width of each field: a chosen character field as wide as its longest converted
// value (never narrower than it was), any other as it was.
std::vector<std::uint16_t> NewWidths(const TDbfTable& table, const ChosenFields& fields,
                                     const Measure& measure);

// The settling pass: the records in the layout measured, with `languageDriver` in the header.
void SettleTranscodedTable(const TranscodedWork& work, const Measured& measured, std::uint8_t languageDriver);
