/*
 * Runs a transcoder as a streaming caller would and gathers its output and findings, so that tests
 * can compare a text converted whole with the same text in pieces. RandomPieces supplies the sizes
 * for such a run, and CodePoints decodes UTF-8 through iconv, independently of the transcoder's
 * own tables.
 */
#include "TranscodeSupport.h"

#include "Iconv.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace cvconvert::testing {

Result ConvertInPieces(Transcoder& t, const std::string& text, const std::vector<std::size_t>& pieces) {
    Findings findings(1000);
    Result result;
    std::string carry;
    std::size_t at = 0, base = 0;
    // The sizes must add up to the text's length: the last one is converted as final, and text
    // beyond it would never be read.
    const std::vector<std::size_t> sizes = pieces.empty() ? std::vector<std::size_t>{text.size()} : pieces;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        const bool final = k + 1 == sizes.size();
        std::string buffer = carry + text.substr(at, sizes[k]);
        at += sizes[k];
        std::string out(t.OutputBound(buffer.size()), '\0');
        findings.base = base;
        const Transcoder::Done done = t.Convert(buffer.data(), buffer.size(), final, out.data(), &findings);
        EXPECT_LE(done.written, out.size());
        result.out.append(out.data(), done.written);
        carry = buffer.substr(done.read);
        // Advances by the bytes read, not by the buffer's size, because the carry is presented
        // again: of 10 bytes with 8 read, the next buffer starts at offset 8 with the 2 kept back.
        // Offsets of findings thus count from the start of the whole text.
        base += done.read;
        if (final) {
            EXPECT_EQ(done.read, buffer.size());
        }
        EXPECT_LE(carry.size(), t.MaxCarry());
    }
    result.tally = findings.tally();
    result.blank = findings.First(Finding::Kind::Blank);
    result.passed = findings.First(Finding::Kind::Passed);
    return result;
}

std::vector<std::size_t> RandomPieces(std::size_t n, std::mt19937& random) {
    std::vector<std::size_t> sizes;
    while (n > 0) {
        const std::size_t size =
            std::min<std::size_t>(n, std::uniform_int_distribution<std::size_t>(0, 40)(random));
        sizes.push_back(size);
        n -= size;
    }
    // The closing empty piece makes the final call see nothing but the carry; for n of 0 it is the
    // single piece.
    sizes.push_back(0);
    return sizes;
}

std::u32string CodePoints(const std::string& utf8) {
    std::string utf32;
    if (!testsupport::IconvWhole("UTF-32LE", "UTF-8", utf8, utf32)) return {};
    std::u32string cps(utf32.size() / 4, U'\0');
    // Joins the bytes lowest first, whatever the host's order: D1 53 00 00 gives U+53D1. The casts
    // keep a signed char from spreading its sign into the higher bytes.
    for (std::size_t i = 0; i < cps.size(); ++i)
        cps[i] = static_cast<char32_t>(static_cast<std::uint8_t>(utf32[4 * i]) |
                                       static_cast<std::uint8_t>(utf32[4 * i + 1]) << 8 |
                                       static_cast<std::uint8_t>(utf32[4 * i + 2]) << 16 |
                                       static_cast<std::uint8_t>(utf32[4 * i + 3]) << 24);
    return cps;
}

}  // namespace cvconvert::testing
