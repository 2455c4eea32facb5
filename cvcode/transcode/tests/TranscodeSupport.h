// What the transcoder's tests share: a conversion whole or in pieces, the code points of a
// text (by iconv(3), testsupport's Iconv.h).
#pragma once

#include "Transcoder.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace cvconvert::testing {

struct Result {
    std::string out;
    Tally tally;
    std::vector<Finding> blank, passed;
};

// `text` converted at once (pieces empty) or in pieces of the given sizes, the bytes kept
// back carried into the next; the carry is checked against MaxCarry.
Result ConvertInPieces(Transcoder& t, const std::string& text, const std::vector<std::size_t>& pieces = {});

// Random sizes that add up to n.
std::vector<std::size_t> RandomPieces(std::size_t n, std::mt19937& random);

// The code points of UTF-8 text that is valid.
std::u32string CodePoints(const std::string& utf8);

}  // namespace cvconvert::testing
