// Refusing to write a file that is being read: converting a file over itself would replace
// it by its conversion (lossy, where pairs have no counterpart), and appending to a file
// that is being read never ends.
#pragma once

#include "AnsiString.h"

#include <optional>
#include <vector>

// Raises UsageError (without the pointer to --help) naming the input when an input ("-" is
// standard input) is the same regular file, by device and inode, as the output: the file
// `output` when given (through symbolic links), else standard output.
void RefuseOutputAmongInputs(const std::optional<AnsiString>& output, const std::vector<AnsiString>& inputs);
