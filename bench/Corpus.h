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

// `size` bytes of GB2312 in which about `pairShare` of the bytes are hanzi pairs, in runs
// of 1..2k-1 pairs (k = 2.25 * pairShare / (1 - pairShare), so that the share holds) between
// ASCII runs of 1..8 bytes (printable, no space): the shape of message catalogues, tables and man pages,
// where short numbers, options and Latin words break the text every few characters.
AnsiString ShortRunGBText(std::size_t size, double pairShare = 0.8, std::uint32_t seed = 20261222);

// `size` bytes of GB2312 hanzi only (a last odd byte is a line break), with the frequencies
// of MixedGBText.
AnsiString HanziGBText(std::size_t size, std::uint32_t seed = 20261222);

// `size` bytes drawn uniformly from 0..255.
AnsiString RandomBytes(std::size_t size, std::uint32_t seed = 20261222);
