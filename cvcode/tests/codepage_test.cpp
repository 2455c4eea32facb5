// The scans of code pages 936 and 950, as cvconv reads them: every path and the reference
// scan, whole, counting and with findings, on a table of cases (GBK names beside GB2312
// text, stray bytes before and after pairs, user-defined pairs), and GB2312 text converted
// exactly as the GB2312 scan converts it.
#include "CharacterScan.h"
#include "Converter.h"
#include "CvcodeScan.h"
#include "Findings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using cvconvert::Finding;
using cvconvert::Findings;
using cvscan::CodeSet;

std::string Bytes(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

std::string Hex(const std::string& s) {
    std::string out;
    char byte[4];
    for (unsigned char c : s) {
        std::snprintf(byte, sizeof byte, "%s%02X", out.empty() ? "" : " ", c);
        out += byte;
    }
    return out;
}

// A finding as the case table writes it: 'b' blank or 'p' passed, its offset and its bytes
// (for a passed byte, the byte alone).
struct Found {
    char kind;
    std::uint64_t offset;
    std::string bytes;
    bool operator==(const Found&) const = default;
};

std::vector<Found> Listed(const Findings& f) {
    std::vector<Found> out;
    for (Finding::Kind kind : {Finding::Kind::Blank, Finding::Kind::Passed})
        for (const Finding& x : f.First(kind))
            out.push_back({kind == Finding::Kind::Blank ? 'b' : 'p', x.offset,
                           Hex(std::string(reinterpret_cast<const char*>(x.bytes), x.length))});
    return out;
}

std::string Show(const std::vector<Found>& found) {
    std::string out;
    for (const Found& f : found)
        out += std::string(1, f.kind) + "@" + std::to_string(f.offset) + "[" + f.bytes + "] ";
    return out;
}

struct Case {
    const char* what;
    CodeSet set;
    const char* in;
    const char* out;
    cvconvert::Tally tally;
    std::vector<Found> found;  // blank ones first, then passed ones
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"朱镕基总理: a GBK character among GB2312 ones, to its traditional form 鎔",
         CodeSet::CP936,
         "D6 EC E9 46 BB F9 D7 DC C0 ED",
         "A6 B6 C2 E8 B0 F2 C1 60 B2 7A",
         {5, 0, 0},
         {}},
        {"陶喆（歌手）说：你好: 喆 has no Big5 counterpart, and shifts nothing after it",
         CodeSet::CP936,
         "CC D5 86 B4 A3 A8 B8 E8 CA D6 A3 A9 CB B5 A3 BA C4 E3 BA C3",
         "B3 B3 20 20 A1 5D BA 71 A4 E2 A1 5E BB A1 A1 47 A7 41 A6 6E",
         {9, 1, 0},
         {{'b', 2, "86 B4"}}},
        {"堃哥来了",
         CodeSet::CP936,
         "88 D2 B8 E7 C0 B4 C1 CB",
         "20 20 AD F4 A8 D3 A4 46",
         {3, 1, 0},
         {{'b', 0, "88 D2"}}},
        {"a traditional character stays itself: 閱", CodeSet::CP936, "E9 86", "BE 5C", {1, 0, 0}, {}},
        {"a GBK symbol to the same symbol of code page 950: ‥",
         CodeSet::CP936,
         "A8 45",
         "A1 4C",
         {1, 0, 0},
         {}},
        {"a lead byte before a line end is a stray byte",
         CodeSet::CP936,
         "81 0A 41",
         "81 0A 41",
         {0, 0, 1},
         {{'p', 0, "81"}}},
        {"80 is a stray byte; the pair after it converts",
         CodeSet::CP936,
         "80 B0 A1 80",
         "80 B0 DA 80",
         {1, 0, 2},
         {{'p', 0, "80"}, {'p', 3, "80"}}},
        {"a stray lead byte takes the next lead as its trail: 81 B0 (伆), then A1 alone at the end",
         CodeSet::CP936,
         "81 B0 A1",
         "20 20 A1",
         {0, 1, 1},
         {{'b', 0, "81 B0"}, {'p', 2, "A1"}}},
        {"pairs of no character are copied as one pair: user-defined F8 A1 and A1 40",
         CodeSet::CP936,
         "F8 A1 A1 40 D6 D0",
         "F8 A1 A1 40 A4 A4",
         {1, 0, 2},
         {{'p', 0, "F8 A1"}, {'p', 2, "A1 40"}}},
        {"an empty cell of the GB2312 grid stays blank, as in the tables",
         CodeSet::CP936,
         "AA A1",
         "20 20",
         {0, 1, 0},
         {{'b', 0, "AA A1"}}},
        {"FF begins no pair",
         CodeSet::CP936,
         "FF D6 D0 FF",
         "FF A4 A4 FF",
         {1, 0, 2},
         {{'p', 0, "FF"}, {'p', 3, "FF"}}},
        {"a user-defined pair of code page 950 is copied as one pair",
         CodeSet::CP950,
         "81 40 A4 40 A0 FE 41",
         "81 40 D2 BB A0 FE 41",
         {1, 0, 2},
         {{'p', 0, "81 40"}, {'p', 4, "A0 FE"}}},
        {"80 and FF are stray bytes in code page 950",
         CodeSet::CP950,
         "80 A4 A4 FF A4 A4",
         "80 D6 D0 FF D6 D0",
         {2, 0, 2},
         {{'p', 0, "80"}, {'p', 3, "FF"}}},
        {"a trail byte 80 ends no pair of code page 950",
         CodeSet::CP950,
         "A4 80 41",
         "A4 80 41",
         {0, 0, 2},
         {{'p', 0, "A4"}, {'p', 1, "80"}}},
        {"the Big5 user-defined area stays blank, as in the tables",
         CodeSet::CP950,
         "FA 40",
         "20 20",
         {0, 1, 0},
         {{'b', 0, "FA 40"}}},
        {"a user-defined lead at the end meets the terminating zero",
         CodeSet::CP950,
         "41 81",
         "41 81",
         {0, 0, 1},
         {{'p', 1, "81"}}},
    };
    return cases;
}

// Each case by the reference scan with findings, by every path converting and counting, and
// by the character converter with and without places.
TEST(CodePages, EachPathConvertsTheCasesAsTheReference) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        const std::string in = Bytes(c.in);
        std::string reference = in;
        Findings findings(5);
        EXPECT_EQ(cvscan::ConvertReference(c.set, reference.data(), reference.size(), true, &findings),
                  in.size());
        EXPECT_EQ(Hex(reference), c.out);
        EXPECT_EQ(findings.tally(), c.tally);
        EXPECT_EQ(Listed(findings), c.found) << Show(Listed(findings));
        for (cvscan::ScanPath path : cvscan::RunnablePaths()) {
            SCOPED_TRACE(cvscan::PathName(path));
            // Padded to several windows, so that the case meets the fast steps too.
            for (const std::string& before : {std::string(), std::string(61, 'x'), std::string(64, 'x')}) {
                std::string whole = before + in;
                cvscan::ConvertWith(path, c.set, whole.data(), whole.size(), true);
                EXPECT_EQ(Hex(whole.substr(before.size())), c.out);
                cvconvert::Tally tally;
                whole = before + in;
                cvscan::ConvertWith(path, c.set, whole.data(), whole.size(), true, tally);
                EXPECT_EQ(tally, c.tally);
            }
        }
        auto converter = cvconvert::MakeCharacterConverter(c.set);
        Findings counted(0);
        std::string out = in;
        converter->Convert(out.data(), out.size(), true, &counted);
        EXPECT_EQ(Hex(out), c.out);
        EXPECT_EQ(counted.tally(), c.tally);
    }
}

// Text of GB2312 pairs and single bytes below 0x80 converts by the code page exactly as by
// GB2312 (so cvconv agrees with the window on it); Big5 text by code page 950 as by Big5.
TEST(CodePages, TextOfTheTablesConvertsAsByTheTables) {
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        std::string gb, big5;
        while (gb.size() < 700) {
            const unsigned p = rng() % 10;
            if (p < 7) {
                gb += static_cast<char>(0xA1 + rng() % 87);
                gb += static_cast<char>(0xA1 + rng() % 94);
                big5 += static_cast<char>(0xA1 + rng() % 94);
                big5 += static_cast<char>(rng() % 2 ? 0x40 + rng() % 63 : 0xA1 + rng() % 94);
            } else {
                gb += static_cast<char>(rng() % 0x80);
                big5 += static_cast<char>(rng() % 0x40);
            }
        }
        for (cvscan::ScanPath path : cvscan::RunnablePaths()) {
            std::string a = gb, b = gb;
            cvscan::ConvertWith(path, CodeSet::CP936, a.data(), a.size(), true);
            cvscan::ConvertWith(path, CodeSet::GB2312, b.data(), b.size(), true);
            ASSERT_EQ(a, b) << "round " << round << " " << cvscan::PathName(path);
            a = big5, b = big5;
            cvscan::ConvertWith(path, CodeSet::CP950, a.data(), a.size(), true);
            cvscan::ConvertWith(path, CodeSet::Big5, b.data(), b.size(), true);
            ASSERT_EQ(a, b) << "round " << round << " " << cvscan::PathName(path);
        }
    }
}

// A stretch by the table scan stops before the first pair that its caller takes over, leaves
// it unchanged, and counts nothing of it; converting the pair and going on from after it gives
// the reference scan's bytes and findings. Without `final`, a last byte waits for its partner.
TEST(CodePages, AStretchStopsBeforeThePairItsCallerTakesOver) {
    const auto hanzi = [](std::uint8_t lead, std::uint8_t trail) {
        return lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1;
    };
    struct StretchCase {
        const char* in;
        bool final;
        std::size_t stop;  // where the first stretch ends
    };
    for (const StretchCase& c : std::vector<StretchCase>{
             {"41 81 B0 D6 D0 41", true, 3},  // 81 B0 is one GBK pair: D6 D0 is the first hanzi
             {"A1 A3 E9 46 D6 D0", true, 4},  // a symbol and a GBK pair before it
             {"41 42 81", false, 2},          // the lead at the end waits for the next piece
             {"41 42 43", true, 3},           // nothing to stop at
         }) {
        SCOPED_TRACE(c.in);
        const std::string in = Bytes(c.in);
        std::string s = in;
        auto* bytes = reinterpret_cast<std::uint8_t*>(s.data());
        Findings stretch(5);
        const std::size_t at =
            cvscan::ConvertStretch<CodeSet::CP936>(bytes, 0, s.size(), c.final, &stretch, hanzi);
        ASSERT_EQ(at, c.stop);
        if (at + 1 >= s.size()) continue;
        EXPECT_EQ(s.substr(at), in.substr(at)) << "the pair taken over is left as it was";
        // The rest, pair and all, by the same scan: the whole is the reference's.
        cvscan::ConvertStretch<CodeSet::CP936>(bytes, at, s.size(), true, &stretch);
        std::string reference = in;
        Findings whole(5);
        cvscan::ConvertReference(CodeSet::CP936, reference.data(), reference.size(), true, &whole);
        EXPECT_EQ(Hex(s), Hex(reference));
        EXPECT_EQ(stretch.tally(), whole.tally());
        EXPECT_EQ(Listed(stretch), Listed(whole));
    }
}

}  // namespace
