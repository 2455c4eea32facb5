#include "Cvcode.h"
#include "CvcodeScan.h"
#include "Findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using cvscan::CodeSet;
using cvscan::Direction;

// Every code set that the scan reads: the tables' (TCvCode's) and the code pages (cvconv's).
constexpr CodeSet kCodeSets[] = {CodeSet::GB2312, CodeSet::Big5, CodeSet::CP936, CodeSet::CP950};

AnsiString Bytes(std::initializer_list<int> bytes) {
    AnsiString s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

std::string Hex(const AnsiString& s, std::size_t from = 0, std::size_t count = std::string::npos) {
    std::string out;
    char buf[4];
    for (std::size_t i = from; i < s.size() && i - from < count; ++i) {
        std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", static_cast<unsigned char>(s[i]));
        out += buf;
    }
    return out;
}

const char* Name(CodeSet set) { return cvscan::CodeSetName(set); }

AnsiString Reference(CodeSet set, AnsiString s) {
    cvscan::ConvertReference(set, s.data(), s.size(), true);
    return s;
}
// The reference scan of the code set of a direction's table, as TCvCode converts.
AnsiString Reference(Direction d, AnsiString s) { return Reference(cvscan::TableSetOf(d), std::move(s)); }

// What the reference scan counts converting `s`.
cvconvert::Tally ReferenceTally(CodeSet set, AnsiString s) {
    cvconvert::Findings findings(0);
    cvscan::ConvertReference(set, s.data(), s.size(), true, &findings);
    return findings.tally();
}

std::string Show(const cvconvert::Tally& t) {
    return "converted " + std::to_string(t.converted) + ", blank " + std::to_string(t.blank) + ", passed " +
           std::to_string(t.passed);
}

::testing::AssertionResult SameTally(const cvconvert::Tally& expected, const cvconvert::Tally& actual,
                                     const std::string& context) {
    if (expected == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << context << ": counted " << Show(actual) << ", the reference scan " << Show(expected);
}

// On a mismatch: where the two differ, and the bytes around it.
::testing::AssertionResult SameBytes(const AnsiString& input, const AnsiString& expected,
                                     const AnsiString& actual, const std::string& context) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    const std::size_t from = at < 8 ? 0 : at - 8;
    return ::testing::AssertionFailure()
           << context << ": first difference at offset " << at << " of " << input.size() << "\n  input    ["
           << from << "..]: " << Hex(input, from, 24) << "\n  expected [" << from
           << "..]: " << Hex(expected, from, 24) << "\n  actual   [" << from
           << "..]: " << Hex(actual, from, 24);
}

struct Case {
    AnsiString in;
    AnsiString out;
};

TEST(CvCode, GBtoBIG5Cases) {
    const Case cases[] = {
        {"", ""},
        {Bytes({0x41, 0x42, 0x20, 0x31, 0x32}), Bytes({0x41, 0x42, 0x20, 0x31, 0x32})},
        {Bytes({0xD6, 0xD0}), Bytes({0xA4, 0xA4})},
        {Bytes({0xB9, 0xFA}), Bytes({0xB0, 0xEA})},
        {Bytes({0xB0, 0xA1}), Bytes({0xB0, 0xDA})},
        {Bytes({0xBA, 0xBA}), Bytes({0xBA, 0x7E})},  // trail byte in the ASCII range
        {Bytes({0x41, 0xD6, 0xD0, 0xCE, 0xC4, 0x31}), Bytes({0x41, 0xA4, 0xA4, 0xA4, 0xE5, 0x31})},
        {Bytes({0xA1, 0xA1}), Bytes({0x20, 0x20})},  // no counterpart: two spaces
        {Bytes({0xA7, 0xA1}), Bytes({0x20, 0x20})},
        {Bytes({0xF7, 0xFE}), Bytes({0x20, 0x20})},
        {Bytes({0xB0, 0x41}), Bytes({0xB0, 0x41})},  // lead byte before ASCII
        {Bytes({0x41, 0xD6}), Bytes({0x41, 0xD6})},  // lone lead byte at the end
        {Bytes({0xD6, 0xD0, 0xCE}), Bytes({0xA4, 0xA4, 0xCE})},
        {Bytes({0xF8, 0xA1}), Bytes({0xF8, 0xA1})},  // outside the GB2312 ranges
        {Bytes({0xA0, 0xA1}), Bytes({0xA0, 0xA1})},
        {Bytes({0xB0, 0xFF}), Bytes({0xB0, 0xFF})},
        {Bytes({0x80, 0xB0, 0xA1}), Bytes({0x80, 0xB0, 0xDA})},  // a pair right after a stray byte
        {Bytes({0xD6, 0x00, 0xD0}), Bytes({0xD6, 0x00, 0xD0})},  // zero byte inside
        {Bytes({0xBC, 0xF2, 0xD7, 0xAA, 0xB7, 0xB1}), Bytes({0xC2, 0xB2, 0xC2, 0xE0, 0xC1, 0x63})},
        {Bytes({0xBA, 0xF3}), Bytes({0xAB, 0xE1})},
        {Bytes({0xA1, 0xA1, 0xA1}), Bytes({0x20, 0x20, 0xA1})},  // greedy: the first two are the pair
    };
    TCvCode cv(nullptr);
    for (const Case& c : cases) {
        // The caller's string, a mutable lvalue, is left as it was: the conversion works on
        // its own copy (a signature that took it by reference and converted in place fails here).
        AnsiString input = c.in;
        EXPECT_EQ(Hex(cv.GBtoBIG5(input)), Hex(c.out)) << "GBtoBIG5 of " << Hex(c.in);
        EXPECT_EQ(Hex(input), Hex(c.in)) << "GBtoBIG5 changed its argument";
        EXPECT_EQ(Hex(Reference(Direction::GBtoBIG5, c.in)), Hex(c.out)) << "reference scan of " << Hex(c.in);
    }
}

TEST(CvCode, BIG5toGBCases) {
    const Case cases[] = {
        {"", ""},
        {Bytes({0xBA, 0x7E}), Bytes({0xBA, 0xBA})},
        {Bytes({0xA4, 0x40}), Bytes({0xD2, 0xBB})},
        {Bytes({0xA4, 0xA4}), Bytes({0xD6, 0xD0})},
        {Bytes({0xA4, 0xA1}), Bytes({0xB3, 0xF3})},
        {Bytes({0xA4, 0xFE}), Bytes({0xB1, 0xFB})},
        {Bytes({0xA4, 0x7F}), Bytes({0xA4, 0x7F})},  // trail bytes in neither range
        {Bytes({0xA4, 0xA0}), Bytes({0xA4, 0xA0})},
        {Bytes({0xA4, 0xFF}), Bytes({0xA4, 0xFF})},
        {Bytes({0xA4, 0x20}), Bytes({0xA4, 0x20})},
        {Bytes({0xFF, 0xA4, 0xA4}), Bytes({0xFF, 0xD6, 0xD0})},  // 0xFF passes the test, not the range
        {Bytes({0xA1, 0x40}), Bytes({0x20, 0x20})},
        {Bytes({0xFE, 0xFE}), Bytes({0x20, 0x20})},
        {Bytes({0x41, 0xA4}), Bytes({0x41, 0xA4})},
        {Bytes({0xAB, 0xE1}), Bytes({0xE1, 0xE1})},  // not back to BA F3: the tables are no inverses
        {Bytes({0x20, 0x20}), Bytes({0x20, 0x20})},
        {Bytes({0xC6, 0xE7}), Bytes({0xEB, 0xCA})},
    };
    TCvCode cv(nullptr);
    for (const Case& c : cases) {
        AnsiString input = c.in;
        EXPECT_EQ(Hex(cv.BIG5toGB(input)), Hex(c.out)) << "BIG5toGB of " << Hex(c.in);
        EXPECT_EQ(Hex(input), Hex(c.in)) << "BIG5toGB changed its argument";
        EXPECT_EQ(Hex(Reference(Direction::BIG5toGB, c.in)), Hex(c.out)) << "reference scan of " << Hex(c.in);
    }
}

TEST(CvCode, SingleOperations) {
    TCvCode cv(nullptr);
    const struct {
        AnsiString s;
        std::int32_t gbOffset;
        std::int32_t big5Offset;
        bool isGB;
        bool isBIG5;
    } cases[] = {
        {"", -1, -1, true, false},
        {"A", -1, -1, true, false},
        {Bytes({0xD6, 0xD0}), 5029, (0xD6 - 0xA1) * 157 + 63 + 0x2F, true, true},
        {Bytes({0xA1, 0xA1}), 0, 63, true, true},
        {Bytes({0xF7, 0xFE}), 8177, (0xF7 - 0xA1) * 157 + 156, true, true},
        {Bytes({0x41, 0x42}), -9119, (0x41 - 0xA1) * 157 + 2, false, false},
        {Bytes({0xA1, 0xA0}), -1, -1, false, false},
        {Bytes({0xA0, 0xFF}), 0, -1, false, false},
        {Bytes({0xD6, 0xD0, 0x41}), 5029, (0xD6 - 0xA1) * 157 + 63 + 0x2F, true, true},
        {Bytes({0xA1, 0x40}), (0xA1 - 0xA1) * 94 + (0x40 - 0xA1), 0, false, true},
        {Bytes({0xA1, 0x7E}), 0x7E - 0xA1, 62, false, true},
        {Bytes({0xA1, 0xFE}), 93, 156, true, true},
        {Bytes({0xA4, 0xA4}), 3 * 94 + 3, 537, true, true},
        {Bytes({0xBA, 0x7E}), 25 * 94 + (0x7E - 0xA1), 3987, false, true},
        {Bytes({0xFE, 0xFE}), 93 * 94 + 93, 14757, false, true},
        {Bytes({0xFF, 0x40}), 94 * 94 + (0x40 - 0xA1), 14758, false, true},
        {Bytes({0xFF, 0xA1}), 94 * 94, 94 * 157 + 63, false, true},
        {Bytes({0xA4, 0x20}), 3 * 94 + (0x20 - 0xA1), -1, false, false},
        {Bytes({0xF8, 0xA1}), 87 * 94, 87 * 157 + 63, false, true},
        {Bytes({0xA0, 0xA1}), -94, -157 + 63, false, false},
        {Bytes({0xA1, 0xFF}), 94, -1, false, false},
        {Bytes({0xB0, 0x41}), 1314, 15 * 157 + 1, false, true},
        {Bytes({0xA1, 0x7F}), 0x7F - 0xA1, -1, false, false},
        {Bytes({0x00, 0x00}), -15295, -1, false, false},
        {Bytes({0xFF, 0xFF}), 8930, -1, false, false},
        {Bytes({0x00, 0x40}), -15231, -25277, false, false},
        {Bytes({0xFF, 0xFE}), 94 * 94 + 93, 14914, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cv.GBOffset(c.s), c.gbOffset) << Hex(c.s);
        EXPECT_EQ(cv.BIG5Offset(c.s), c.big5Offset) << Hex(c.s);
        EXPECT_EQ(cv.isGB(c.s), c.isGB) << Hex(c.s);
        EXPECT_EQ(cv.isBIG5(c.s), c.isBIG5) << Hex(c.s);
    }
    EXPECT_EQ(cv.WordToString(0xA4A4), Bytes({0xA4, 0xA4}));
    EXPECT_EQ(cv.WordToString(0x2020), "  ");
    EXPECT_EQ(cv.WordToString(0x0041), Bytes({0x00, 0x41}));
    EXPECT_EQ(cv.WordToString(0x4100), Bytes({0x41, 0x00}));
}

// Each pair that its test accepts and whose offset lies in the table emits the table word;
// every other pair is two bytes copied alone.
TEST(CvCode, EveryPairReadsItsTableWord) {
    TCvCode cv(nullptr);
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const AnsiString s = Bytes({a, b});
            AnsiString gb = s;
            if (a >= 0xA1 && a <= 0xF7 && b >= 0xA1 && b <= 0xFE)
                gb = cv.WordToString(GBOrder[(a - 0xA1) * 94 + (b - 0xA1)]);
            AnsiString big5 = s;
            const int column = b >= 0x40 && b <= 0x7E   ? b - 0x40
                               : b >= 0xA1 && b <= 0xFE ? b - 0xA1 + 63
                                                        : -1;
            if (a >= 0xA1 && a <= 0xFE && column >= 0)
                big5 = cv.WordToString(BIG5Order[(a - 0xA1) * 157 + column]);
            ASSERT_EQ(Hex(cv.GBtoBIG5(s)), Hex(gb)) << Hex(s);
            ASSERT_EQ(Hex(cv.BIG5toGB(s)), Hex(big5)) << Hex(s);
        }
    }
}

// The scan's paths, each forced and compared with the reference scan. Every path is
// registered on every machine; one that the processor cannot run is skipped and says so.
class ScanPath : public ::testing::TestWithParam<cvscan::ScanPath> {
protected:
    void SetUp() override {
        const std::vector<cvscan::ScanPath> runnable = cvscan::RunnablePaths();
        if (std::find(runnable.begin(), runnable.end(), GetParam()) == runnable.end())
            GTEST_SKIP() << "this processor does not run the " << cvscan::PathName(GetParam()) << " path";
    }

    std::size_t Convert(CodeSet d, char* data, std::size_t n, bool final) const {
        return cvscan::ConvertWith(GetParam(), d, data, n, final);
    }

    // Converts by the path, counting in `tally` when it is given.
    std::size_t Convert(CodeSet d, char* data, std::size_t n, bool final, cvconvert::Tally* tally) const {
        return tally == nullptr ? Convert(d, data, n, final)
                                : cvscan::ConvertWith(GetParam(), d, data, n, final, *tally);
    }

    AnsiString Converted(CodeSet d, AnsiString s, cvconvert::Tally* tally = nullptr) const {
        EXPECT_EQ(Convert(d, s.data(), s.size(), true, tally), s.size());
        return s;
    }

    // The conversion of `s` taken in pieces that end at `cuts`, carrying what a piece leaves
    // into the next the way a stream converter does; counting the pieces in `tally` when it
    // is given.
    AnsiString InPieces(CodeSet d, const AnsiString& s, const std::vector<std::size_t>& cuts,
                        cvconvert::Tally* tally = nullptr) const {
        AnsiString out;
        AnsiString piece;
        std::size_t from = 0;
        for (std::size_t i = 0; i <= cuts.size(); ++i) {
            const std::size_t to = i < cuts.size() ? cuts[i] : s.size();
            piece += s.substr(from, to - from);
            from = to;
            const bool final = i == cuts.size();
            const std::size_t done = Convert(d, piece.data(), piece.size(), final, tally);
            EXPECT_TRUE(done == piece.size() || (!final && done + 1 == piece.size()));
            out += piece.substr(0, done);
            piece.erase(0, done);
        }
        return out;
    }

    // Asserts that the path converts `input` as the reference scan does, and that counting
    // it gives the same bytes and the reference scan's tally.
    void ExpectReference(CodeSet d, const AnsiString& input, const std::string& context) const {
        const std::string where = std::string(cvscan::PathName(GetParam())) + " " + Name(d) + " " + context;
        const AnsiString expected = Reference(d, input);
        const AnsiString actual = Converted(d, input);
        if (expected != actual) ADD_FAILURE() << SameBytes(input, expected, actual, where).message();
        cvconvert::Tally tally;
        const AnsiString counted = Converted(d, input, &tally);
        if (expected != counted)
            ADD_FAILURE() << SameBytes(input, expected, counted, where + ", counting").message();
        EXPECT_TRUE(SameTally(ReferenceTally(d, input), tally, where));
    }
};

INSTANTIATE_TEST_SUITE_P(Paths, ScanPath,
                         ::testing::Values(cvscan::ScanPath::Portable, cvscan::ScanPath::SSE2,
                                           cvscan::ScanPath::AVX2, cvscan::ScanPath::AVX512),
                         [](const ::testing::TestParamInfo<cvscan::ScanPath>& info) {
                             return std::string(cvscan::PathName(info.param));
                         });

// The portable path runs everywhere, and an x86-64 build always has the SSE2 path (but the
// build of the portable path alone), so that neither is skipped above on the machines that
// build the program; Convert takes the widest.
TEST(ScanPaths, TheBaselineAlwaysRunsAndConvertTakesTheWidest) {
    const std::vector<cvscan::ScanPath> runnable = cvscan::RunnablePaths();
    ASSERT_FALSE(runnable.empty());
    EXPECT_EQ(runnable.front(), cvscan::ScanPath::Portable);
#if defined(CVSCAN_PORTABLE)
    EXPECT_EQ(runnable.size(), 1u);
#elif defined(__x86_64__)
    EXPECT_NE(std::find(runnable.begin(), runnable.end(), cvscan::ScanPath::SSE2), runnable.end());
#endif
    EXPECT_EQ(cvscan::ChosenPath(), runnable.back());
}

// Bytes at the edges of the ranges that the window masks test, zero and 0xFF.
const int kInteresting[] = {0x00, 0x20, 0x3F, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0x9F, 0xA0,
                            0xA1, 0xA2, 0xB0, 0xD0, 0xD6, 0xF7, 0xF8, 0xFD, 0xFE, 0xFF};

// Fillers around a probe: ASCII; valid GB2312 pairs (in Big5 valid pairs too) at even and at
// odd offsets, so that whole windows of pairs of either parity meet the probe; bytes of
// A1..FE and a low Big5 trail byte in a cycle of five; and pairs of code pages 936 and 950
// outside the tables' grids (GBK E9 46 and 86 B4, user-defined 81 40) with the stray byte 80.
AnsiString Filler(std::size_t kind, std::size_t length) {
    AnsiString s = kind == 2 ? AnsiString("x") : AnsiString();
    const AnsiString cycle = kind == 0   ? AnsiString("x")
                             : kind <= 2 ? Bytes({0xD6, 0xD0})
                             : kind == 3 ? Bytes({0xA4, 0x40, 0xB0, 0xA1, 0xFE})
                                         : Bytes({0xE9, 0x46, 0x86, 0xB4, 0x81, 0x40, 0x80});
    while (s.size() < length) s += cycle;
    s.resize(length);
    return s;
}
constexpr std::size_t kFillerKinds = 5;

// Three windows of 64 bytes and a tail of 8.
constexpr std::size_t kProbeBuffer = 200;

// Each probe at each offset in each filler, through the path and the reference scan, and
// through the path counting, which must give the same bytes and the reference scan's tally.
void ProbeAt(const ScanPath& test, const std::vector<AnsiString>& probes,
             const std::vector<std::size_t>& offsets) {
    for (CodeSet d : kCodeSets) {
        for (std::size_t kind = 0; kind < kFillerKinds; ++kind) {
            const AnsiString filler = Filler(kind, kProbeBuffer);
            for (const AnsiString& probe : probes) {
                for (std::size_t at : offsets) {
                    if (at + probe.size() > kProbeBuffer) continue;
                    AnsiString input = filler;
                    input.replace(at, probe.size(), probe);
                    char expected[kProbeBuffer];
                    char actual[kProbeBuffer];
                    char counted[kProbeBuffer];
                    std::memcpy(expected, input.data(), kProbeBuffer);
                    std::memcpy(actual, input.data(), kProbeBuffer);
                    std::memcpy(counted, input.data(), kProbeBuffer);
                    cvconvert::Findings findings(0);
                    cvscan::ConvertReference(d, expected, kProbeBuffer, true, &findings);
                    cvscan::ConvertWith(test.GetParam(), d, actual, kProbeBuffer, true);
                    cvconvert::Tally tally;
                    cvscan::ConvertWith(test.GetParam(), d, counted, kProbeBuffer, true, tally);
                    if (std::memcmp(expected, actual, kProbeBuffer) == 0 &&
                        std::memcmp(expected, counted, kProbeBuffer) == 0 && tally == findings.tally())
                        continue;
                    const std::string where = std::string(cvscan::PathName(test.GetParam())) + " " + Name(d) +
                                              " probe " + Hex(probe) + " at " + std::to_string(at) +
                                              " in filler " + std::to_string(kind);
                    const AnsiString reference(expected, kProbeBuffer);
                    ASSERT_TRUE(SameBytes(input, reference, AnsiString(actual, kProbeBuffer), where));
                    ASSERT_TRUE(
                        SameBytes(input, reference, AnsiString(counted, kProbeBuffer), where + ", counting"));
                    ASSERT_TRUE(SameTally(findings.tally(), tally, where));
                }
            }
        }
    }
}

std::vector<std::size_t> Offsets(std::size_t from, std::size_t to) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = from; at < to; ++at) offsets.push_back(at);
    return offsets;
}

// Every byte value at every offset: each lane of the window masks sees every byte.
TEST_P(ScanPath, EveryByteAtEveryOffset) {
    std::vector<AnsiString> probes;
    for (int a = 0; a < 256; ++a) probes.push_back(Bytes({a}));
    ProbeAt(*this, probes, Offsets(0, kProbeBuffer));
}

// Every 2-byte string where a pair meets the edges of the 16- and 32-byte lanes, of the
// windows and of the tail.
TEST_P(ScanPath, EveryPairAtTheEdgesOfLanesAndWindows) {
    std::vector<AnsiString> probes;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) probes.push_back(Bytes({a, b}));
    ProbeAt(*this, probes, {0, 15, 31, 62, 63, 64, 127, 191, 192, 198});
}

// Every 3-byte string of interesting bytes at every offset of the first window and its
// neighbours, and of the tail.
TEST_P(ScanPath, InterestingTriplesAtEveryOffset) {
    std::vector<AnsiString> probes;
    for (int a : kInteresting)
        for (int b : kInteresting)
            for (int c : kInteresting) probes.push_back(Bytes({a, b, c}));
    std::vector<std::size_t> offsets = Offsets(0, 70);
    for (std::size_t at : Offsets(124, 132)) offsets.push_back(at);
    for (std::size_t at : Offsets(186, kProbeBuffer)) offsets.push_back(at);
    ProbeAt(*this, probes, offsets);
}

// Every lead byte of the code pages (0x80..0xFF) with a trail byte of every class (below
// 0x40, the low trails 40..7E and their edges, 7F, 80, 81..A0, A1..FE, FF), with a stray byte
// or ASCII before and after, where the pair meets the edges of the lanes, windows and tail.
TEST_P(ScanPath, EveryCodePageLeadWithEveryTrailClass) {
    const int trails[] = {0x00, 0x0A, 0x3F, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0xA0, 0xA1, 0xFE, 0xFF};
    const int around[] = {0x41, 0x80, 0x81};
    std::vector<AnsiString> probes;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail : trails)
            for (int before : around)
                for (int after : around) probes.push_back(Bytes({before, lead, trail, after}));
    ProbeAt(*this, probes, {0, 14, 30, 61, 62, 63, 64, 126, 127, 186, 196});
}

// A random byte string biased towards what real and damaged text holds: valid pairs of
// every code set, ASCII runs, stray high bytes, zero bytes and 0xFF.
AnsiString RandomText(std::mt19937& rng, std::size_t length) {
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> gbLead(0xA1, 0xF7), gbTrail(0xA1, 0xFE);
    std::uniform_int_distribution<int> big5Lead(0xA1, 0xFE), big5Low(0x40, 0x7E);
    std::uniform_int_distribution<int> pageLead(0x81, 0xFE), pageTrail(0x40, 0xFE);
    std::uniform_int_distribution<int> ascii(0x20, 0x7E);
    std::uniform_int_distribution<int> run(1, 40);
    AnsiString s;
    while (s.size() < length) {
        const int p = pick(rng);
        if (p < 35) {
            s += Bytes({gbLead(rng), gbTrail(rng)});
        } else if (p < 45) {
            s += Bytes({pageLead(rng), pageTrail(rng)});
        } else if (p < 55) {
            s += Bytes({big5Lead(rng), big5Low(rng)});
        } else if (p < 70) {
            s.append(static_cast<std::size_t>(run(rng)), static_cast<char>(ascii(rng)));
        } else if (p < 80) {
            s += static_cast<char>(gbLead(rng));
        } else if (p < 85) {
            s += '\0';
        } else if (p < 90) {
            s += '\xFF';
        } else {
            s += static_cast<char>(byte(rng));
        }
    }
    s.resize(length);
    return s;
}

// Long runs of pairs, so that whole windows are pairs, broken by 1..3 single bytes that
// shift the pairs to the other parity or end a run with a byte that only looks like a lead.
AnsiString PairRuns(std::mt19937& rng, std::size_t length) {
    std::uniform_int_distribution<int> pairs(1, 90), breaks(1, 3), pick(0, 9);
    std::uniform_int_distribution<int> lead(0xA1, 0xFE), pageLead(0x81, 0xFE), trail(0xA1, 0xFE),
        low(0x40, 0x7E), ascii(0x20, 0x7E);
    AnsiString s;
    while (s.size() < length) {
        // Three runs in ten of code-page pairs: leads from 0x81 on, trails from 0x40 on.
        const bool page = pick(rng) < 3;
        for (int i = pairs(rng); i > 0; --i) {
            const int p = pick(rng);
            s += Bytes({page ? pageLead(rng) : lead(rng), p == 0           ? low(rng)
                                                          : page && p == 1 ? 0x80
                                                                           : trail(rng)});
        }
        for (int i = breaks(rng); i > 0; --i) {
            const int p = pick(rng);
            s += static_cast<char>(p < 6 ? ascii(rng) : p < 8 ? lead(rng) : p == 8 ? 0xFF : 0x80);
        }
    }
    s.resize(length);
    return s;
}

// Hanzi with few breaks: runs of 100..2000 pairs of the tables' grids (pairs in every code
// set), so that whole stretches of windows are pairs only, between 1..3 single bytes that may
// shift the pairs to the other parity.
AnsiString LongPairRuns(std::mt19937& rng, std::size_t length) {
    std::uniform_int_distribution<int> pairs(100, 2000), breaks(1, 3), lead(0xA1, 0xF7), trail(0xA1, 0xFE),
        single(0x00, 0xFF);
    AnsiString s;
    while (s.size() < length) {
        for (int i = pairs(rng); i > 0; --i) s += Bytes({lead(rng), trail(rng)});
        for (int i = breaks(rng); i > 0; --i) s += static_cast<char>(single(rng));
    }
    s.resize(length);
    return s;
}

TEST_P(ScanPath, MatchesReferenceOnRandomText) {
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    // Also around the 4 KiB chunks in which a path may convert its windows.
    for (std::size_t n : {255, 256, 257, 1023, 1024, 1025, 4095, 4096, 4097, 4161, 8193, 65537})
        lengths.push_back(n);
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        for (std::size_t n : lengths) {
            if (n > 2000 && seed % 10 != 0) continue;
            const AnsiString text = RandomText(rng, n);
            const AnsiString runs = PairRuns(rng, n);
            const AnsiString longRuns = LongPairRuns(rng, n);
            const std::string where = ", seed " + std::to_string(seed) + " length " + std::to_string(n);
            for (CodeSet d : kCodeSets) {
                ExpectReference(d, text, "random text" + where);
                ExpectReference(d, runs, "pair runs" + where);
                ExpectReference(d, longRuns, "long pair runs" + where);
                if (HasFailure()) return;
            }
        }
    }
}

// Converting in pieces, with what a piece leaves carried into the next, gives the bytes of
// the whole string, and counting, the tally of the whole, wherever the cuts fall (also
// between a lead and its trail byte, and with empty pieces).
TEST_P(ScanPath, PiecesGiveTheWholeConversion) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        const std::size_t n = std::uniform_int_distribution<std::size_t>(0, 1000)(rng);
        const AnsiString s = seed % 2 == 0 ? RandomText(rng, n) : PairRuns(rng, n);
        std::vector<std::size_t> cuts;
        std::uniform_int_distribution<std::size_t> cut(0, n);
        for (int i = 0; i < 12; ++i) cuts.push_back(cut(rng));
        std::sort(cuts.begin(), cuts.end());
        for (CodeSet d : kCodeSets) {
            const std::string where = std::string(Name(d)) + " in pieces, seed " + std::to_string(seed);
            ASSERT_TRUE(SameBytes(s, Reference(d, s), InPieces(d, s, cuts), where));
            cvconvert::Tally tally;
            ASSERT_TRUE(SameBytes(s, Reference(d, s), InPieces(d, s, cuts, &tally), where + ", counting"));
            ASSERT_TRUE(SameTally(ReferenceTally(d, s), tally, where));
        }
    }
    // A pair split between two pieces, and a lone lead byte that only the end completes.
    const AnsiString s = Bytes({0x41, 0xD6, 0xD0});
    EXPECT_EQ(Hex(InPieces(CodeSet::GB2312, s, {2})), "41 A4 A4");
    EXPECT_EQ(Hex(InPieces(CodeSet::GB2312, Bytes({0x41, 0xD6}), {2})), "41 D6");
    EXPECT_EQ(Hex(InPieces(CodeSet::Big5, Bytes({0xBA, 0x7E}), {1, 1, 1})), "BA BA");
    // A GBK pair (E9 46) and a user-defined pair of code page 950 (81 40) split between pieces.
    EXPECT_EQ(Hex(InPieces(CodeSet::CP936, Bytes({0x41, 0xE9, 0x46}), {2})), "41 C2 E8");
    EXPECT_EQ(Hex(InPieces(CodeSet::CP950, Bytes({0x81, 0x40, 0xA4, 0x40}), {1, 3})), "81 40 D2 BB");
}

// A piece that is not final stops before its last byte when the scan reaches that byte
// alone (its partner is in the next piece), and converts it when it ends a pair; in short
// pieces and after the windows alike.
TEST_P(ScanPath, AStopBeforeTheLastByteLeavesItUnchanged) {
    AnsiString s = Bytes({0x41, 0x41, 0xD6});
    EXPECT_EQ(Convert(CodeSet::GB2312, s.data(), s.size(), false), 2u);
    EXPECT_EQ(Hex(s), "41 41 D6");
    s = Bytes({0xD6, 0xD0});
    EXPECT_EQ(Convert(CodeSet::GB2312, s.data(), s.size(), false), 2u);
    EXPECT_EQ(Hex(s), "A4 A4");
    EXPECT_EQ(Convert(CodeSet::Big5, s.data(), 0, false), 0u);

    for (std::size_t before : {63, 64, 127, 128, 129}) {
        // Pairs up to a last lone lead byte: it stays for the next piece.
        AnsiString pairs = Filler(1, before & ~std::size_t{1}) + (before % 2 == 1 ? "x" : "") + "\xD6";
        const AnsiString input = pairs;
        EXPECT_EQ(Convert(CodeSet::GB2312, pairs.data(), pairs.size(), false), pairs.size() - 1) << before;
        EXPECT_EQ(pairs.back(), '\xD6') << before;
        EXPECT_EQ(pairs.substr(0, pairs.size() - 1),
                  Reference(CodeSet::GB2312, input.substr(0, input.size() - 1)))
            << before;
        // A last byte that ends a pair is converted with it; any other is left.
        AnsiString whole = Filler(1, before & ~std::size_t{1}) + "\xD6\xD0";
        EXPECT_EQ(Convert(CodeSet::GB2312, whole.data(), whole.size(), false), whole.size()) << before;
        AnsiString ascii = Filler(1, before & ~std::size_t{1}) + "x";
        EXPECT_EQ(Convert(CodeSet::GB2312, ascii.data(), ascii.size(), false), ascii.size() - 1) << before;
    }
}

}  // namespace
