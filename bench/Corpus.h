// Generated test text for the benchmarks: deterministic byte strings of a given size.
// GB2312 text is mostly hanzi drawn with a Zipf-like frequency from the level-1 cells (a
// little from level 2), broken into clauses by full-width punctuation, with ASCII words,
// numbers and line breaks mixed in, as in ordinary prose with Latin names in it.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>

// About `size` bytes (exactly `size`, cut at a character boundary and padded with ASCII)
// of GB2312 prose. The same seed gives the same bytes.
AnsiString MixedGBText(std::size_t size, std::uint32_t seed = 20261222);

// `size` bytes of ASCII prose: words, spaces, punctuation and line breaks.
AnsiString AsciiText(std::size_t size, std::uint32_t seed = 20261222);
