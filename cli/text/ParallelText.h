// Converts a text held in regular files with several threads. The text is cut into parts,
// each converted as a whole text by a clone of the converter on a thread of its own, and the
// parts are written in order, one thread at a time, to any output (see OrderedWriter: threads
// that write one file at once spend more time contending in the kernel than they save; and a
// transcoder's parts have no places known before the parts before them are converted). Parts
// begin and end only right after a byte after which the converter may cut
// (Converter::CutsAfter), so the output is byte for byte that of converting the text at once;
// bytes with no such byte among them stay in one part, however many. Each part keeps an
// account of its own, and the accounts are joined in the order of the parts: the counts, first
// places and lines are those of converting the text at once. Memory, whatever the text's
// length: parts wait for their turn in at most two buffers a thread of a part's nominal length
// (512 KiB at most; for a transcoder, of the output that long a part may give, and its input
// besides).
#pragma once

#include "io/OutputFile.h"
#include "io/SeekableInputs.h"
#include "report/Account.h"
#include "run/StreamConverter.h"
#include "text/TextPlaces.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// How a text is cut and how many threads convert it.
struct ParallelPlan {
    unsigned threads = 1;
    std::size_t partSize = 0;  // the nominal length of a part; parts begin at its multiples or after
};

// The plan for a text of `size` bytes: with `jobs`, that many threads (at most one a part);
// without, one a processor that this process may run on, when the text is long enough for
// them to pay (8 MiB a thread). Parts are a power of two long, so that every nominal cut is a
// multiple of 4096. One thread means: convert it as a stream.
ParallelPlan PlanParallel(std::optional<unsigned> jobs, std::uint64_t size);

// Converts `text` to `out` by `plan` with clones of `converter`, joining the parts' accounts
// into `account` (their kind: account.ForAnotherRange()), written from where the output
// stands. A file that out.Commit() will sync has each part sent to the disk as soon as it is
// written. Under --strict, the output takes the bytes before the first finding only, and the
// account stops there. The first failure of any
// thread stops all of them and is raised (an Exception naming the file); the output is then
// left uncommitted.
void ConvertInParallel(const StreamConverter& converter, const SeekableInputs& text, Output& out,
                       const ParallelPlan& plan, Account& account);

// The way in for text mode: converts `names` (as given; "-" is standard input) by
// ConvertInParallel when they are all regular files and the plan for `jobs` takes more than
// one thread, with the inputs met into `inputs`, and returns true; returns false, having read
// nothing, when they are to be converted as a stream instead.
bool TryConvertInParallel(const StreamConverter& converter, const std::vector<AnsiString>& names,
                          std::optional<unsigned> jobs, Output& out, Account& account, TextInputs& inputs);
