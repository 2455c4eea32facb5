// Converts a sequence of inputs, taken as one byte string, to an Output in bounded memory:
// one fixed buffer, converted in place piece by piece, with the byte whose partner is still
// unread carried into the next piece. The result is byte for byte what TCvCode gives for the
// whole string at once: a code pair split between reads or files converts as a pair, and
// only the very last byte of the last input meets the terminating zero.
#pragma once

#include "CvcodeScan.h"
#include "Files.h"

#include <vector>

// The size of the one buffer that a conversion uses: small enough to stay in the
// processor's second-level cache between the read, the conversion and the write.
inline constexpr std::size_t kStreamBufferSize = 1u << 17;

// Reads every input in order ("-" is standard input) and writes the conversion to `out`.
// Raises Exception naming the file that could not be opened, read or written; what was
// written before stays written (an Output that replaces a file keeps it uncommitted).
void StreamConvert(cvscan::Direction direction, const std::vector<AnsiString>& inputs, Output& out);
