// The memo file of a table written anew in another code set: a new file of the input's kind
// and block size, its header the input's (the next free block set), and every memo that a
// record points to, in the order of the records and their fields, deleted records included:
// the text of a chosen memo field converted, any other memo (another field's, FoxPro's
// pictures and binary blocks) copied as it is, each from a block of its own, in the block
// layout of its kind. A memo that several records share is written once and shared still. One
// thread's work from the first record to the last, beside the records' converting pass; the
// settling pass that follows writes the new blocks into the records.
#pragma once

#include "DbfTable.h"
#include "Transcoder.h"
#include "io/OutputFile.h"
#include "table/TableAccount.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct TranscodedMemoWork {
    const TDbfTable& table;                      // open, locked, with a memo file
    const std::vector<std::size_t>& memoFields;  // indexes of every memo-pointer field, increasing
    const std::vector<std::size_t>& convert;     // of them, the M fields whose text is converted
    Output& out;                                 // the new memo file
};

// The indexes of every field of `table` that points into its memo file.
std::vector<std::size_t> MemoPointerFields(const TDbfTable& table);

// Writes the new memo file to `work.out` and sets `blocks` (record r's field k at
// r * memoFields.size() + k) to the block each memo pointer names in it, 0 for none. Adds to
// `account` what its level asks for and each converted field's counts (records are not
// counted here). Stops, returning 0, at the first record for which needed(record) is false.
// Returns the record of the finding at which a --strict run stopped, or 0. Raises Exception
// naming the file on a read or write error, a damaged memo pointer, or a memo file that would
// need more blocks than a pointer can name.
std::uint64_t WriteTranscodedMemoFile(const TranscodedMemoWork& work, const cvconvert::Transcoder& prototype,
                                      TableAccount& account, std::vector<std::uint32_t>& blocks,
                                      const std::function<bool(std::uint64_t record)>& needed);
