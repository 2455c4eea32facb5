#include "Converter.h"
#include "Hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using cvconvert::Finding;
using cvconvert::Findings;
using cvscan::CodeSet;

constexpr CodeSet kCodeSets[] = {CodeSet::GB2312, CodeSet::Big5, CodeSet::CP936, CodeSet::CP950};

using testsupport::FromHex;

std::string Convert(cvconvert::Converter& c, std::string s, Findings* f) {
    c.Convert(s.data(), s.size(), true, f);
    return s;
}

struct ReportCase {
    const char* what;
    CodeSet set;
    const char* in;
    const char* out;
    std::uint64_t converted, blank, passed;
    std::vector<std::uint64_t> blankAt, passedAt;
};

// Each kind of step, counted, at its offset, and the converted bytes the same as without
// counting.
TEST(CharacterConverter, CountsEachKindOfStepAtItsOffset) {
    const std::vector<ReportCase> cases = {
        {"clean text",
         CodeSet::GB2312,
         "41 BC F2 D7 AA B7 B1 0A",
         "41 C2 B2 C2 E0 C1 63 0A",
         3,
         0,
         0,
         {},
         {}},
        {"ideographic space has no counterpart",
         CodeSet::GB2312,
         "41 A1 A1 42",
         "41 20 20 42",
         0,
         1,
         0,
         {1},
         {}},
        {"unassigned cell", CodeSet::GB2312, "AA A1", "20 20", 0, 1, 0, {0}, {}},
        {"GBK-only pair: lead 0x81 and trail 0x40 pass",
         CodeSet::GB2312,
         "81 40 D6 D0",
         "81 40 A4 A4",
         1,
         0,
         1,
         {},
         {0}},
        {"GB lead before an ASCII trail passes", CodeSet::GB2312, "B0 40", "B0 40", 0, 0, 1, {}, {0}},
        {"stray last byte meets the terminating zero",
         CodeSet::GB2312,
         "D6 D0 D6",
         "A4 A4 D6",
         1,
         0,
         1,
         {},
         {2}},
        {"Big5 lead 0xFF is no pair", CodeSet::Big5, "FF A4 A4 A4", "FF D6 D0 A4", 1, 0, 2, {}, {0, 3}},
        {"Big5 user-defined area is blank", CodeSet::Big5, "FA 40", "20 20", 0, 1, 0, {0}, {}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto converter = cvconvert::MakeCharacterConverter(c.set);
        Findings findings(2);
        findings.base = 0;
        EXPECT_EQ(Convert(*converter, FromHex(c.in), &findings), FromHex(c.out));
        EXPECT_EQ(Convert(*converter, FromHex(c.in), nullptr), FromHex(c.out));
        EXPECT_EQ(findings.tally().converted, c.converted);
        EXPECT_EQ(findings.tally().blank, c.blank);
        EXPECT_EQ(findings.tally().passed, c.passed);
        std::vector<std::uint64_t> blankAt, passedAt;
        for (const Finding& f : findings.First(Finding::Kind::Blank)) blankAt.push_back(f.offset);
        for (const Finding& f : findings.First(Finding::Kind::Passed)) passedAt.push_back(f.offset);
        EXPECT_EQ(blankAt, c.blankAt);
        EXPECT_EQ(passedAt, c.passedAt);
    }
}

// A Findings that keeps no places is counted by the fast scan: the same bytes and the same
// tally as one that keeps them, which the reference scan counts step by step, on texts long
// enough for its windows, in pieces as a stream converts them.
TEST(CharacterConverter, FindingsWithoutPlacesGetTheSameCounts) {
    EXPECT_FALSE(Findings(0).KeepsPlaces());
    EXPECT_TRUE(Findings(1).KeepsPlaces());
    for (CodeSet d : kCodeSets) {
        auto converter = cvconvert::MakeCharacterConverter(d);
        std::mt19937 rng(11);
        for (int round = 0; round < 300; ++round) {
            std::string text(rng() % 600, '\0');
            for (char& c : text)  // mostly pairs, with blank cells, stray bytes and ASCII
                c = static_cast<char>(rng() % 8 == 0 ? 0x20 + rng() % 0x60 : 0x80 + rng() % 0x80);
            Findings placed(5), counted(0);
            EXPECT_EQ(Convert(*converter, text, &counted), Convert(*converter, text, &placed)) << round;
            EXPECT_EQ(counted.tally(), placed.tally()) << round;
            EXPECT_TRUE(counted.First(Finding::Kind::Blank).empty());
            EXPECT_TRUE(counted.First(Finding::Kind::Passed).empty());

            Findings pieces(0);
            std::string carried;
            for (std::size_t from = 0; from < text.size();) {
                const std::size_t take = std::min<std::size_t>(text.size() - from, 1 + rng() % 150);
                std::string piece = carried + text.substr(from, take);
                from += take;
                const bool final = from == text.size();
                const std::size_t done = converter->Convert(piece.data(), piece.size(), final, &pieces);
                carried = piece.substr(done);
            }
            EXPECT_EQ(pieces.tally(), placed.tally()) << round;
        }
    }
}

TEST(Findings, KeepsTheFirstFewOfEachKindAtTheirOffsetsAndCountsAll) {
    Findings findings(2);
    findings.base = 100;
    findings.AddPassed(5, 0x81);
    findings.AddBlank(1, 0xA1, 0xA1);
    findings.AddPassedPair(7, 0x88, 0x40);
    findings.AddPassed(9, 0x83);
    EXPECT_EQ(findings.tally().passed, 3u);
    EXPECT_EQ(findings.tally().blank, 1u);
    const auto& passed = findings.First(Finding::Kind::Passed);
    ASSERT_EQ(passed.size(), 2u);
    EXPECT_EQ(passed[0].offset, 105u);
    EXPECT_EQ(passed[0].length, 1u);
    EXPECT_EQ(passed[1].offset, 107u);
    EXPECT_EQ(passed[1].length, 2u);
    EXPECT_EQ(passed[1].bytes[0], 0x88u);
    EXPECT_EQ(passed[1].bytes[1], 0x40u);
    ASSERT_EQ(findings.First(Finding::Kind::Blank).size(), 1u);
    EXPECT_EQ(findings.First(Finding::Kind::Blank)[0].offset, 101u);
}

// A passed byte keeps the byte that followed it in the source, before that byte was
// converted as part of a later pair, so that a report can show what the two may spell.
TEST(CharacterConverter, APassedByteKeepsTheSourceByteAfterIt) {
    struct Case {
        const char* in;
        std::uint8_t byte, next;
    };
    for (const Case& c : std::vector<Case>{
             {"81 40 41", 0x81, 0x40},     // a GBK-only pair
             {"81 B0 A1 41", 0x81, 0xB0},  // the next byte then leads a converted pair
             {"41 D6", 0xD6, 0x00},        // the end of the text
         }) {
        SCOPED_TRACE(c.in);
        auto converter = cvconvert::MakeCharacterConverter(CodeSet::GB2312);
        Findings findings;
        Convert(*converter, FromHex(c.in), &findings);
        ASSERT_EQ(findings.First(Finding::Kind::Passed).size(), 1u);
        const Finding& f = findings.First(Finding::Kind::Passed)[0];
        EXPECT_EQ(f.length, 1);
        EXPECT_EQ(f.bytes[0], c.byte);
        EXPECT_EQ(f.bytes[1], c.next);
    }
}

// Random text cut after every byte that CutsAfter allows, the parts converted on their own
// as whole texts, gives the bytes of the whole conversion; a cut that it refuses would not.
TEST(CharacterConverter, PartsCutAfterAResyncByteConvertAsTheWhole) {
    for (CodeSet d : kCodeSets) {
        auto converter = cvconvert::MakeCharacterConverter(d);
        std::mt19937 rng(7);
        for (int round = 0; round < 200; ++round) {
            std::string text(1 + rng() % 64, '\0');
            for (char& c : text)
                c = static_cast<char>(rng() % 4 == 0 ? 0x20 + rng() % 0x60 : 0x80 + rng() % 0x80);
            const std::string whole = Convert(*converter, text, nullptr);
            std::string joined;
            std::size_t from = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                if (!converter->CutsAfter(static_cast<std::uint8_t>(text[i])) || rng() % 2 == 0) continue;
                joined += Convert(*converter, text.substr(from, i + 1 - from), nullptr);
                from = i + 1;
            }
            joined += Convert(*converter, text.substr(from), nullptr);
            ASSERT_EQ(joined, whole) << "round " << round;
        }
    }
}

// Every byte value: CutsAfter holds exactly for the bytes that can neither begin nor end a
// pair (converted, blank, or copied whole as a pair of no character).
TEST(CharacterConverter, CutsAfterExactlyTheBytesThatBeginAndEndNoPair) {
    for (CodeSet d : kCodeSets) {
        auto converter = cvconvert::MakeCharacterConverter(d);
        for (int b = 0; b < 256; ++b) {
            bool partOfPair = false;
            for (int other = 0; other < 256 && !partOfPair; ++other) {
                for (const std::string& pair :
                     {std::string{char(b), char(other)}, std::string{char(other), char(b)}}) {
                    std::string s = pair;
                    Findings f;
                    converter->Convert(s.data(), 2, true, &f);
                    const auto& passed = f.First(Finding::Kind::Passed);
                    if (f.tally().converted + f.tally().blank > 0 ||
                        (!passed.empty() && passed[0].length == 2))
                        partOfPair = true;
                }
            }
            EXPECT_EQ(converter->CutsAfter(static_cast<std::uint8_t>(b)), !partOfPair) << "byte " << b;
        }
    }
}

}  // namespace
