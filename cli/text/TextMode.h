// cvconv's text mode: the inputs, in order, converted as one byte string to standard output
// or to the -o file, in bounded memory. The result is byte for byte what converting the whole
// string at once gives: a code pair (or, for converters that need more, any context) split
// between reads or files converts as one, and only the end of the last input ends the text.
#pragma once

#include "Converter.h"
#include "io/OutputFile.h"
#include "options/Options.h"
#include "report/Account.h"
#include "text/TextPlaces.h"

#include <optional>

// Reads every input in order as one stream and writes the conversion to `out`, keeping
// `account` (which counts lines in `inputs`, where the inputs are met). Raises Exception
// naming the file that could not be opened, read or written; what was written stays written
// (an Output that replaces a file keeps it uncommitted). Under --strict, the bytes before the
// first finding are written and the stream ends there. With `check`, an input that is no
// regular file is refused (UsageError) when its beginning looks like UTF-8 text for that
// direction (text/ForeignInputs.h), before any of its bytes is written.
void ConvertStream(const cvconvert::Converter& converter, const std::vector<AnsiString>& names, Output& out,
                   Account& account, TextInputs& inputs,
                   std::optional<cvscan::Direction> check = std::nullopt);

// Runs text mode: refuses an output that is one of the inputs, and, unless --force, an input
// whose beginning looks like UTF-8 text (the regular files before anything is written, a
// stream when it is met, before its first bytes are), converts (with several threads
// when the inputs are regular files that pay for them, see ParallelText.h; else as a stream),
// and commits the output; under --strict, stops at the first finding with an Exception that
// names it; with --report, then prints the account on standard error. Raises UsageError or
// Exception.
void RunTextMode(const Options& options, const TextJob& job);
