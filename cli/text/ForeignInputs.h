// Text mode's refusal of inputs that look like UTF-8 text (see run/ForeignText.h), each input
// tested on its own on its first 64 KiB before anything of it is written. A regular file is
// read for it at where it stands, without moving; a pipe, a terminal or a device is tested on
// what it has ready when first read, up to 64 KiB: its first read, waited for as any read is,
// and what more it then holds without waiting, so that a stream is never held back waiting
// for more input before its first write. A refusal is a UsageError (exit status 2) naming the
// input.
#pragma once

#include "AnsiString.h"
#include "CodeSet.h"
#include "io/InputFile.h"

#include <cstddef>
#include <string>
#include <vector>

// Raises UsageError when the first 64 KiB of one of `names` ("-" is standard input) that are
// regular files look like UTF-8 text for `direction`. An input that cannot be looked at or
// opened is left for the conversion, which reports it in its turn.
void RefuseForeignRegularInputs(const std::vector<AnsiString>& names, cvscan::Direction direction);

// The beginning of the input `in`, which is not a regular file, read as the test takes it:
// the first read and what more is ready without waiting, up to 64 KiB; `ended` tells whether
// the input ended within it (it must not be read again: a terminal would wait). Raises
// UsageError when it looks like UTF-8 text for `direction`, Exception when a read fails.
std::string ReadCheckedBeginning(InputFile& in, cvscan::Direction direction, bool& ended);
