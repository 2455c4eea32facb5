// The transcoder as a user meets it (the examples, the byte-order mark, a blank), and the
// code sets it reads and writes: every pair against glibc's CP936, GB2312 and CP950
// (iconv(3)), and the invalid forms of UTF-8.
#include "TextUnits.h"
#include "Iconv.h"
#include "TranscodeSupport.h"
#include "Transcoder.h"

#include <gtest/gtest.h>

#include <string>

namespace cvconvert {
namespace {

using testing::ConvertInPieces;
using testsupport::IconvWhole;

std::string Convert(Variant variant, bool chars, const std::string& text, TextCode from = TextCode::Utf8,
                    TextCode to = TextCode::Utf8) {
    auto t = MakeTranscoder(variant, chars, from, to);
    return ConvertInPieces(*t, text).out;
}

TEST(Transcoder, ExamplesInUtf8) {
    struct Case {
        Variant variant;
        const char* in;
        const char* byWords;
        const char* byChars;
    };
    const Case cases[] = {
        {Variant::S2T, "朱镕基总理", "朱鎔基總理", "朱鎔基總理"},
        {Variant::S2T, "陶喆（歌手）说：你好", "陶喆（歌手）說：你好", "陶喆（歌手）說：你好"},
        {Variant::S2T, "堃哥来了", "堃哥來了", "堃哥來了"},
        {Variant::S2T, "头发", "頭髮", "頭發"},
        {Variant::S2T, "面向对象", "面向對象", "面向對象"},
        {Variant::S2T, "\xEF\xBB\xBFplain ASCII, 1 + 1 = 2\n", "\xEF\xBB\xBFplain ASCII, 1 + 1 = 2\n",
         "\xEF\xBB\xBFplain ASCII, 1 + 1 = 2\n"},
        {Variant::T2S, "以後瞭解於此", "以后了解于此", "以后了解于此"},
        {Variant::T2S, "頭髮", "头发", "头发"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.variant, false, c.in), c.byWords) << c.in;
        EXPECT_EQ(Convert(c.variant, true, c.in), c.byChars) << c.in;
    }
}

// A character that the output's code set cannot hold: two spaces, counted blank with its
// source bytes at its offset; in UTF-8 it is kept.
TEST(Transcoder, WhatTheOutputCannotHoldIsBlank) {
    for (bool chars : {false, true}) {
        auto t = MakeTranscoder(Variant::S2T, chars, TextCode::Utf8, TextCode::Big5);
        const auto r = ConvertInPieces(*t, "陶喆");
        std::string want;
        ASSERT_TRUE(IconvWhole("CP950", "UTF-8", "陶", want));
        EXPECT_EQ(r.out, want + "  ");
        EXPECT_EQ(r.tally, (Tally{1, 1, 0}));
        ASSERT_EQ(r.blank.size(), 1u);
        EXPECT_EQ(r.blank[0].offset, 3u);
        EXPECT_EQ(r.blank[0].length, 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.blank[0].bytes), 3), "喆");
    }
    // From GBK, the blank holds the source pair.
    auto t = MakeTranscoder(Variant::S2T, false, TextCode::Gbk, TextCode::Big5);
    const auto r = ConvertInPieces(*t, "\x86\xB4");
    EXPECT_EQ(r.out, "  ");
    ASSERT_EQ(r.blank.size(), 1u);
    EXPECT_EQ(r.blank[0].length, 2);
    EXPECT_EQ(r.blank[0].bytes[0], 0x86);
    EXPECT_EQ(r.blank[0].bytes[1], 0xB4);
}

// Invalid UTF-8 is copied as it is, each form one finding with its bytes and offset; what
// follows converts as ever.
TEST(Transcoder, InvalidUtf8PassedWithItsBytes) {
    struct Case {
        const char* what;
        std::string in;
        std::vector<std::string> passed;  // at offset 1 and on
    };
    const Case cases[] = {
        {"stray continuation", "a\x80说", {"\x80"}},
        {"stray F8", "a\xF8说", {"\xF8"}},
        {"cut three", "a\xE8\xAF说", {"\xE8\xAF"}},
        {"cut four", "a\xF0\xA0说", {"\xF0\xA0"}},
        {"cut at the end", "a\xE8\xAF", {"\xE8\xAF"}},
        {"overlong two", "a\xC0\x80说", {"\xC0\x80"}},
        {"overlong three", "a\xE0\x80\xAF说", {"\xE0\x80\xAF"}},
        {"overlong four", "a\xF0\x8F\xBF\xBF说", {"\xF0\x8F\xBF\xBF"}},
        {"surrogate", "a\xED\xA0\x80说", {"\xED\xA0\x80"}},
        {"above U+10FFFF", "a\xF4\x90\x80\x80说", {"\xF4\x90\x80\x80"}},
        {"two in a row", "a\xE8\xE8\xAF说", {"\xE8", "\xE8\xAF"}},
    };
    for (bool chars : {false, true}) {
        for (const Case& c : cases) {
            auto t = MakeTranscoder(Variant::S2T, chars, TextCode::Utf8, TextCode::Utf8);
            const auto r = ConvertInPieces(*t, c.in);
            std::string want = c.in;
            if (want.size() >= 3 && want.compare(want.size() - 3, 3, "说") == 0)
                want.replace(want.size() - 3, 3, "說");
            EXPECT_EQ(r.out, want) << c.what;
            ASSERT_EQ(r.passed.size(), c.passed.size()) << c.what;
            std::size_t at = 1;
            for (std::size_t i = 0; i < c.passed.size(); ++i) {
                EXPECT_EQ(r.passed[i].offset, at) << c.what;
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.passed[i].bytes), r.passed[i].length),
                          c.passed[i])
                    << c.what;
                at += c.passed[i].size();
            }
            EXPECT_EQ(r.tally.passed, c.passed.size()) << c.what;
        }
    }
}

// Every pair of a code page against glibc: a pair that glibc reads as a character (not
// private use) is that character and is written back as a pair that glibc reads as it;
// every other pair of the code set's rules is passed whole. GB2312 holds only its own
// pairs; code page 950's extension area C6A1..C8FE holds the tables' kana alone.
TEST(Transcoder, EveryPairAgainstGlibc) {
    struct Set {
        TextCode code;
        const char* glibc;
    };
    const Set sets[] = {{TextCode::Gbk, "CP936"},
                        {TextCode::Gb2312, "GB2312"},
                        {TextCode::Big5, "CP950"},
                        {TextCode::Cp950, "CP950"}};
    const transcode::Encoders& encoders = transcode::EncodersOf();
    for (const Set& set : sets) {
        const cvscan::PairRules rules = transcode::LegacyRules(set.code);
        int characters = 0;
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                const auto a = static_cast<std::uint8_t>(lead), b = static_cast<std::uint8_t>(trail);
                if (!rules.IsPair(a, b)) continue;
                const std::uint8_t pair[2] = {a, b};
                const std::string bytes(reinterpret_cast<const char*>(pair), 2);
                std::string utf32;
                // GB2312's pairs are read as code page 936 reads them (A1A4 as U+00B7, where
                // glibc's GB2312 has U+30FB), as cvconv reads GB2312 text.
                const char* reading = set.code == TextCode::Gb2312 ? "CP936" : set.glibc;
                std::string unused;
                const bool read = IconvWhole("UTF-32LE", reading, bytes, utf32) && utf32.size() == 4 &&
                                  IconvWhole("UTF-32LE", set.glibc, bytes, unused);
                const std::uint32_t cp = read ? static_cast<std::uint8_t>(utf32[0]) |
                                                    static_cast<std::uint8_t>(utf32[1]) << 8 |
                                                    static_cast<std::uint8_t>(utf32[2]) << 16
                                              : 0;
                const bool character = read && !(cp >= 0xE000 && cp <= 0xF8FF);
                const bool extension = !transcode::IsGBFamily(set.code) && lead >= 0xC6 && lead <= 0xC8 &&
                                       (lead != 0xC6 || trail >= 0xA1);
                transcode::Unit unit{};
                switch (set.code) {
                    case TextCode::Gbk:
                        unit = transcode::UnitAt<TextCode::Gbk>(pair, 0, 2, true);
                        break;
                    case TextCode::Gb2312:
                        unit = transcode::UnitAt<TextCode::Gb2312>(pair, 0, 2, true);
                        break;
                    case TextCode::Big5:
                        unit = transcode::UnitAt<TextCode::Big5>(pair, 0, 2, true);
                        break;
                    default:
                        unit = transcode::UnitAt<TextCode::Cp950>(pair, 0, 2, true);
                }
                char at[8];
                std::snprintf(at, sizeof at, "%02X%02X", lead, trail);
                ASSERT_EQ(unit.length, 2) << set.glibc << " " << at;
                if (extension) {
                    const bool kana = (lead == 0xC6 && trail >= 0xE7) || (lead == 0xC7 && trail <= 0xF2);
                    ASSERT_EQ(unit.kind == transcode::UnitKind::Char, kana) << at;
                    continue;
                }
                ASSERT_EQ(unit.kind == transcode::UnitKind::Char, character) << set.glibc << " " << at;
                if (!character) continue;
                ++characters;
                ASSERT_EQ(unit.cp, cp) << set.glibc << " " << at;
                std::uint8_t back[4];
                const std::size_t length =
                    set.code == TextCode::Gb2312      ? transcode::Put<TextCode::Gb2312>(cp, back, encoders)
                    : transcode::IsGBFamily(set.code) ? transcode::Put<TextCode::Gbk>(cp, back, encoders)
                                                      : transcode::Put<TextCode::Big5>(cp, back, encoders);
                ASSERT_EQ(length, 2u) << set.glibc << " " << at;
                std::string again;
                ASSERT_TRUE(
                    IconvWhole("UTF-32LE", reading, std::string(reinterpret_cast<char*>(back), 2), again));
                ASSERT_EQ(again, utf32) << set.glibc << " " << at;
            }
        }
        EXPECT_GT(characters, set.code == TextCode::Gb2312 ? 7000 : 13000) << set.glibc;
    }
}

// A character of the plane that no code page holds is written blank there, and one that
// only GBK holds is blank in GB2312.
TEST(Transcoder, OnlyTheCodeSetsCharacters) {
    const transcode::Encoders& encoders = transcode::EncodersOf();
    std::uint8_t out[4];
    EXPECT_EQ(transcode::Put<TextCode::Gbk>(0x9555, out, encoders), 2u);  // 镕
    EXPECT_EQ(transcode::Put<TextCode::Gb2312>(0x9555, out, encoders), 0u);
    EXPECT_EQ(transcode::Put<TextCode::Big5>(0x5586, out, encoders), 0u);  // 喆
    EXPECT_EQ(transcode::Put<TextCode::Gbk>(0x20000, out, encoders), 0u);
    EXPECT_EQ(transcode::Put<TextCode::Utf8>(0x20000, out, encoders), 4u);
    EXPECT_EQ(transcode::Put<TextCode::Gbk>(0x20AC, out, encoders), 0u);  // €: 0x80 is no character here
}

}  // namespace
}  // namespace cvconvert
