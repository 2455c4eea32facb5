// cvconv's text mode: the inputs, in order, converted as one byte string to standard output
// or to the -o file, in bounded memory. The result is byte for byte what converting the whole
// string at once gives: a code pair (or, for converters that need more, any context) split
// between reads or files converts as one, and only the end of the last input ends the text.
#pragma once

#include "Converter.h"
#include "options/Options.h"
#include "io/OutputFile.h"
#include "text/TextReport.h"

// The size of the buffer that a conversion reads into: small enough to stay in the
// processor's second-level cache between the read, the conversion and the write.
inline constexpr std::size_t kStreamBufferSize = 1u << 17;

// Reads every input in order and writes the conversion to `out`. Raises Exception naming
// the file that could not be opened, read or written; what was written stays written (an
// Output that replaces a file keeps it uncommitted). With a `report`, what the conversion
// meets is counted and placed there, and under --strict the first finding stops the run
// with its Exception once the bytes before it are written.
void StreamConvert(cvconvert::Converter& converter, const std::vector<AnsiString>& inputs, Output& out,
                   TextReport* report = nullptr);

// Runs text mode for `options`: refuses an output that is one of the inputs, converts (with
// several threads when the inputs are regular files that pay for them, see ParallelDriver.h,
// and no report is asked for; else as a stream), and commits the output; with --report,
// then prints the account on standard error. Raises UsageError or Exception.
void RunTextMode(const Options& options, const TextJob& job);
