// A table's memo file converted and written once, from its first byte to its last. Threads take
// windows of the file side by side (MemoWindows.h reads them and finds the memos that begin
// there), convert the text of each memo where it lies, so that every block keeps its offset
// and length and the table's pointers stay valid, and hand the window over to be written in
// its turn (OrderedWriter.h). A memo that several records share is converted once, for the
// first of them; memos that overlap, which only a damaged file has, are refused. FoxPro blocks
// marked as pictures or other binary data are copied as they are. The windows count what they
// convert, field by field; which records met something, and where, comes after them from a
// walk over the records in their order, which stops once it has all that the account keeps (a
// memo that holds a finding to be placed is converted again there, its findings placed).
// Memory: a few windows a thread, and a few bits a memo block.
#pragma once

#include "Converter.h"
#include "DbfTable.h"
#include "io/OutputFile.h"
#include "report/Accounting.h"
#include "table/memo/MemoStarts.h"
#include "table/TableAccount.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

struct MemoWork {
    const TDbfTable& table;                  // open, locked, with a memo file
    const std::vector<std::size_t>& fields;  // indexes of the M fields to convert, increasing
    Output& out;                             // the output memo file, written from its start
    const cvconvert::Converter& converter;   // cloned for each thread
    Accounting level;
    unsigned threads;
};

// Writes the converted memo file to `work.out` and returns what its memos met at the work's
// level, each field's counts included (records are not counted here): the memos that `starts`
// holds, those of records [0, records) (the records before a --strict run stops, or all).
// `stop` is the record (from 1) of a --strict run's first finding in the records' character
// fields, if any. Raises Exception naming the file on a read or write error, and where a memo
// is not as its pointer says, what WalkDamagedMemos raises; the output is left uncommitted.
TableAccount ConvertMemoFile(const MemoWork& work, const MemoStarts& starts, std::uint64_t records,
                             std::optional<std::uint64_t> stop);

// For a memo file with a damaged pointer somewhere (a pointer that is no number, a memo inside
// the header or past the end of the file, cut short, too long, or overlapping another): walks
// the memos of records [0, records) in the order of the records, as one walk from the first
// record meets them, and raises the first damaged pointer's error (Exception naming the table
// or the memo file, the field and the block). Under --strict a finding comes first when it
// comes before in the order of the records: the walk ends at the first finding of a memo, or
// at record `stop` (the first finding of the records' character fields), and returns what it
// met, output unwritten. Raises Exception saying that the memo file changed when no pointer
// turns out damaged.
TableAccount WalkDamagedMemos(const MemoWork& work, std::uint64_t records, std::optional<std::uint64_t> stop);
