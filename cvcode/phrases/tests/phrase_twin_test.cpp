// The phrase converters' fast steps (SSE2: the skip over ASCII, the collection of a run's
// pairs, the lookup of a child) against their plain twin, the same converter built with the
// portable steps alone, in both directions: seeded random text of every length that
// straddles the sixteen-byte blocks, whole, in pieces and counting; on a mismatch the seed,
// the offset and both bytes in hex. And the Big5 to GB2312 converter's own promises.
#include "CvcodeScan.h"
#include "PhraseConverter.h"
#include "HexBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using cvconvert::Findings;
using cvscan::Direction;

using testsupport::HexBytes;

// Mostly pairs of the direction's hanzi, with its symbols, ASCII, stray bytes, and runs
// long enough to fill several blocks.
std::string RandomText(Direction direction, std::mt19937& rng, std::size_t size) {
    std::string text;
    while (text.size() < size) {
        const unsigned pick = rng() % 10;
        if (pick == 0) {
            text += static_cast<char>(rng() % 0x80);
        } else if (pick == 1) {
            text += static_cast<char>(0x80 + rng() % 0x80);
        } else if (direction == Direction::GBtoBIG5) {
            const int lead =
                pick == 2 ? 0xA1 + static_cast<int>(rng() % 15) : 0xB0 + static_cast<int>(rng() % 72);
            text += {static_cast<char>(lead), static_cast<char>(0xA1 + rng() % 94)};
        } else {
            static const int kTrails[] = {0x40, 0x5A, 0x7E, 0xA1, 0xC0, 0xFE};
            const int lead =
                pick == 2 ? 0xA1 + static_cast<int>(rng() % 3) : 0xA4 + static_cast<int>(rng() % 86);
            const int trail = rng() % 4 == 0 ? kTrails[rng() % 6]
                                             : (rng() % 2 ? 0x40 + static_cast<int>(rng() % 63)
                                                          : 0xA1 + static_cast<int>(rng() % 94));
            text += {static_cast<char>(lead), static_cast<char>(trail)};
        }
    }
    text.resize(size);
    return text;
}

std::string Convert(cvconvert::Converter& c, std::string s, Findings* f = nullptr) {
    EXPECT_EQ(c.Convert(s.data(), s.size(), true, f), s.size());
    return s;
}

// Converts in pieces of `step` bytes, keeping back what each call leaves.
std::string ConvertInPieces(cvconvert::Converter& c, const std::string& text, std::size_t step) {
    std::string out, carry;
    for (std::size_t from = 0; from < text.size() || !carry.empty();) {
        const std::size_t to = std::min(text.size(), from + step);
        std::string piece = carry + text.substr(from, to - from);
        from = to;
        const bool final = from == text.size();
        const std::size_t done = c.Convert(piece.data(), piece.size(), final, nullptr);
        out += piece.substr(0, done);
        carry = piece.substr(done);
        if (final) break;
    }
    return out;
}

std::size_t FirstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

class Twin : public testing::TestWithParam<Direction> {};

TEST_P(Twin, TheFastStepsGiveThePlainTwinsBytesAndCounts) {
    const Direction direction = GetParam();
    auto twin = cvconvert::plain::MakePhraseConverter(direction);
    for (cvscan::ScanPath path : cvscan::RunnablePaths()) {
        SCOPED_TRACE(cvscan::PathName(path));
        auto fast = cvconvert::MakePhraseConverter(direction, path);
        for (std::uint32_t seed = 1; seed <= 400; ++seed) {
            std::mt19937 rng(seed);
            const std::size_t size = seed <= 100 ? seed : 1 + rng() % 2000;
            const std::string text = RandomText(direction, rng, size);
            Findings fastFound(1000), twinFound(1000);
            const std::string a = Convert(*fast, text, &fastFound);
            const std::string b = Convert(*twin, text, &twinFound);
            const std::size_t at = FirstDifference(a, b);
            ASSERT_EQ(a, b) << "seed " << seed << ", offset " << at << ": " << HexBytes(a.substr(at, 2))
                            << "against " << HexBytes(b.substr(at, 2));
            ASSERT_EQ(fastFound.tally(), twinFound.tally()) << "seed " << seed;
            // Without counting, by the first pass over stretches.
            ASSERT_EQ(Convert(*fast, text), a) << "seed " << seed;
            ASSERT_EQ(Convert(*twin, text), a) << "seed " << seed;
            const std::size_t step = 1 + rng() % 40;
            ASSERT_EQ(ConvertInPieces(*fast, text, step), a) << "seed " << seed << ", pieces of " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Directions, Twin, testing::Values(Direction::GBtoBIG5, Direction::BIG5toGB),
                         [](const testing::TestParamInfo<Direction>& info) {
                             return info.param == Direction::GBtoBIG5 ? "gb2big5" : "big52gb";
                         });

// Big5 to GB2312 by words: outside Big5's hanzi, the bytes that the table scan of code page
// 950 gives, and in each of its pairs a GB2312 pair; the length kept; the counts those of
// the table scan but for the forms.
TEST(PhraseConverterBig5, KeepsTheTableScanOutsideTheHanziAndTheLength) {
    auto converter = cvconvert::MakePhraseConverter(Direction::BIG5toGB);
    std::mt19937 rng(515);
    for (int round = 0; round < 300; ++round) {
        const std::string text = RandomText(Direction::BIG5toGB, rng, 1 + rng() % 400);
        std::string table = text;
        Findings mine(1000), plain(1000);
        cvscan::ConvertReference(cvscan::CodeSet::CP950, table.data(), table.size(), true, &plain);
        const std::string out = Convert(*converter, text, &mine);
        ASSERT_EQ(out.size(), text.size());
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
            const unsigned cell = lead << 8 | trail;
            const bool pair = cvscan::RulesOf(cvscan::CodeSet::CP950).IsPair(lead, trail);
            const bool hanzi =
                pair && ((cell >= 0xA440 && cell <= 0xC67E) || (cell >= 0xC940 && cell <= 0xF9D5));
            if (!hanzi) {
                ASSERT_EQ(HexBytes(out.substr(i, pair ? 2 : 1)), HexBytes(table.substr(i, pair ? 2 : 1)))
                    << "round " << round << ", offset " << i;
            } else {
                const auto a = static_cast<unsigned char>(out[i]);
                const auto b = static_cast<unsigned char>(out[i + 1]);
                ASSERT_TRUE((a == 0x20 && b == 0x20) || (a >= 0xB0 && a <= 0xF7 && b >= 0xA1 && b <= 0xFE))
                    << "round " << round << ", offset " << i << ": " << HexBytes(out.substr(i, 2));
            }
            i += pair ? 2 : 1;
        }
        EXPECT_EQ(mine.tally().passed, plain.tally().passed) << "round " << round;
        EXPECT_EQ(mine.tally().converted + mine.tally().blank, plain.tally().converted + plain.tally().blank);
    }
}

}  // namespace
