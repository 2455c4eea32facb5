// A table's files converted through the threads: first the table's records in ranges (see
// RecordRanges.h), which note where the memos begin, then the memo file in windows (see
// memo/MemoFile.h); each file written once: the records at their places by the threads that
// convert them, the memo file from its start, in order. The table's header is copied
// with its language-driver byte set, and what follows the records copied as it is. The
// accounts of the ranges are joined, so that the summary and the first findings are the same
// whatever the number of threads.
#pragma once

#include "Converter.h"
#include "DbfTable.h"
#include "io/OutputFile.h"
#include "report/Accounting.h"
#include "table/TableAccount.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// The fields to convert, each list in the table's order.
struct ChosenFields {
    std::vector<std::size_t> text;  // C
    std::vector<std::size_t> memo;  // M
};

struct TableWork {
    const TDbfTable& table;  // open, locked
    const ChosenFields& fields;
    std::uint8_t languageDriver;  // for byte 29 of the output's header
    const cvconvert::Converter& converter;
    Accounting level;
    unsigned threads;
    Output& tableOut;                  // written from its start
    Output* memoOut;                   // when the table has a memo file; written from its start
    std::atomic<std::uint64_t>& done;  // records converted so far, for a progress line
};

// Writes the converted files and returns what the conversion met. Under --strict, the work
// ends once the first finding in table order is known (the account then holds it). The
// first failure stops every thread and is raised; the outputs are left uncommitted.
TableAccount ConvertTableFiles(const TableWork& work);
