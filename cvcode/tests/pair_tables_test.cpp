// The pair tables of the scan (PairTables.cpp), checked against the tables they extend and
// against the system's published code-page mappings (glibc's CP936 and CP950, through
// iconv(3)) on every cell of code page 936 and every user-defined cell of code page 950.
#include "CodeSetRules.h"
#include "Cvcode.h"
#include "Iconv.h"
#include "PairTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cvscan::CodeSet;
using cvscan::RulesOf;

std::uint16_t Value(int lead, int trail) { return static_cast<std::uint16_t>(lead | trail << 8); }
// A table word (high byte first) as the pair tables hold it (lead byte low).
std::uint16_t Swapped(std::uint16_t word) { return static_cast<std::uint16_t>(word << 8 | word >> 8); }

std::string Hex(int lead, int trail) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X", lead, trail);
    return text;
}

// Every entry: the tables' words on their grids, an entry for every other pair of the code
// page, 0 for every value that is no pair; a passed pair is its own entry, and only pairs of
// the code page outside the grid are passed.
TEST(PairTables, ExtendTheTablesToTheCodePages) {
    for (int lead = 0; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail) {
            const std::uint16_t v = Value(lead, trail);
            const auto a = static_cast<std::uint8_t>(lead), b = static_cast<std::uint8_t>(trail);
            const std::string at = Hex(lead, trail);
            const bool passedGB = cvscan::detail::IsPassedPair(CodeSet::CP936, v);
            if (RulesOf(CodeSet::GB2312).IsPair(a, b)) {
                ASSERT_EQ(cvscan::detail::kToBig5Pairs[v], Swapped(GBOrder[cvscan::GBPairOffset(a, b)]))
                    << at;
                ASSERT_FALSE(passedGB) << at;
            } else if (RulesOf(CodeSet::CP936).IsPair(a, b)) {
                ASSERT_NE(cvscan::detail::kToBig5Pairs[v], 0) << at;
                if (passedGB) {
                    ASSERT_EQ(cvscan::detail::kToBig5Pairs[v], v) << at;
                }
            } else {
                ASSERT_EQ(cvscan::detail::kToBig5Pairs[v], 0) << at;
                ASSERT_FALSE(passedGB) << at;
            }
            const bool passedBig5 = cvscan::detail::IsPassedPair(CodeSet::CP950, v);
            if (RulesOf(CodeSet::Big5).IsPair(a, b)) {
                ASSERT_EQ(cvscan::detail::kToGBPairs[v], Swapped(BIG5Order[cvscan::BIG5PairOffset(a, b)]))
                    << at;
                ASSERT_FALSE(passedBig5) << at;
            } else if (RulesOf(CodeSet::CP950).IsPair(a, b)) {
                // Lead 81..A0: the user-defined area, every pair copied as it is.
                ASSERT_TRUE(passedBig5) << at;
                ASSERT_EQ(cvscan::detail::kToGBPairs[v], v) << at;
            } else {
                ASSERT_EQ(cvscan::detail::kToGBPairs[v], 0) << at;
                ASSERT_FALSE(passedBig5) << at;
            }
            EXPECT_FALSE(cvscan::detail::IsPassedPair(CodeSet::GB2312, v));
            EXPECT_FALSE(cvscan::detail::IsPassedPair(CodeSet::Big5, v));
        }
    }
    EXPECT_EQ(cvscan::detail::kToBig5Pairs[1 << 16], 0);
    EXPECT_EQ(cvscan::detail::kToGBPairs[1 << 16], 0);
}

// Characters that code page 950 has and that OpenCC's character table still takes as the
// simplified forms of others (沄 of 澐, 苧 of 薴, 蒏 of 醟, 蔂 of 虆): they convert to those.
bool OpenCCTakesAsSimplified(const std::string& utf8) {
    for (const char* c : {"沄", "苧", "蒏", "蔂"})
        if (utf8 == c) return true;
    return false;
}

// Every cell of code page 936 outside the GB2312 grid, against glibc's CP936 and CP950: a
// cell that CP936 gives no character is copied unchanged; one whose character code page 950
// has becomes that character's pair (a traditional character stays itself); any other
// becomes a pair of code page 950 that stands for another character (its traditional form),
// or two spaces when code page 950 has none.
TEST(PairTables, EveryGBKCellAgainstTheSystemCodePages) {
    const testsupport::Iconv fromGBK("UTF-8", "CP936"), fromBig5("UTF-8", "CP950"), toBig5("CP950", "UTF-8");
    if (!fromGBK.ok() || !fromBig5.ok() || !toBig5.ok()) GTEST_SKIP() << "iconv lacks CP936 or CP950";
    int same = 0, traditional = 0, none = 0, passed = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const auto a = static_cast<std::uint8_t>(lead), b = static_cast<std::uint8_t>(trail);
            if (!RulesOf(CodeSet::CP936).IsPair(a, b) || RulesOf(CodeSet::GB2312).IsPair(a, b)) continue;
            const std::uint16_t v = Value(lead, trail);
            const std::uint16_t entry = cvscan::detail::kToBig5Pairs[v];
            const std::string at = Hex(lead, trail);
            const std::string character = fromGBK(std::string{char(lead), char(trail)});
            if (character.empty()) {
                ASSERT_TRUE(cvscan::detail::IsPassedPair(CodeSet::CP936, v)) << at;
                ++passed;
                continue;
            }
            ASSERT_FALSE(cvscan::detail::IsPassedPair(CodeSet::CP936, v)) << at << " " << character;
            const std::string own = toBig5(character);
            if (entry == 0x2020) {
                ASSERT_TRUE(own.empty()) << at << " " << character << " has a Big5 pair";
                ++none;
                continue;
            }
            const std::string pair{static_cast<char>(entry & 0xFF), static_cast<char>(entry >> 8)};
            const std::string target = fromBig5(pair);
            ASSERT_FALSE(target.empty()) << at << " " << character << " to no character";
            ASSERT_GE(entry & 0xFF, 0xA1) << at << " to a user-defined pair";
            if (!own.empty() && !OpenCCTakesAsSimplified(character)) {
                ASSERT_EQ(pair, own) << at << " " << character << " to " << target;
                ++same;
            } else {
                ASSERT_NE(target, character) << at;
                ++traditional;
            }
        }
    }
    // The counts that tools/gen_pair_tables.py prints.
    EXPECT_EQ(same, 8819);
    EXPECT_EQ(traditional, 235);
    EXPECT_EQ(none, 5259);
    EXPECT_EQ(passed, 1449);
}

}  // namespace
