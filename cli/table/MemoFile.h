// A table's memo file converted: copied to its output byte for byte, then the text of every
// memo that a chosen memo field points to converted where it lies, so that every block keeps
// its offset and length and the table's pointers stay valid. A memo that several records
// share is converted once, for the first of them; memos that overlap, which only a damaged
// file has, are refused. FoxPro blocks marked as pictures or other binary data are copied as
// they are. One thread's work, from the first record to the last, beside the records'.
#pragma once

#include "Converter.h"
#include "DbfTable.h"
#include "io/OutputFile.h"
#include "table/TableAccount.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct MemoWork {
    const TDbfTable& table;                  // open, locked, with a memo file
    const std::vector<std::size_t>& fields;  // indexes of the M fields to convert, increasing
    Output& out;                             // the output memo file
};

// Writes the converted memo file to `work.out`, adding to `account` what its level asks for
// and each field's counts (records are not counted here). Memos of records for which
// needed(record) is false are left as copied (the run has stopped, or under --strict an
// earlier finding makes them moot). Returns the record of the finding at which a --strict
// run stopped, or 0. Raises Exception naming the file on a read or write error or a damaged
// memo pointer; the output is left uncommitted.
std::uint64_t ConvertMemoFile(const MemoWork& work, const cvconvert::Converter& prototype,
                              TableAccount& account, const std::function<bool(std::uint64_t record)>& needed);
