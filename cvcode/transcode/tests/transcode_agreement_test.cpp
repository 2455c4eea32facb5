// The transcoder's streaming contract (pieces with their carry, cuts) over every pair of
// code sets, and its agreement with the word-aware converter: on text that GB2312 (Big5)
// holds, s2t (t2s) from UTF-8 to UTF-8 writes every hanzi as the character of the pair that
// gb2big5 --phrases (big52gb --phrases) writes, but where that pair is blank (then as a
// character that the other code set lacks), and every other character as it was.
#include "PhraseConverter.h"
#include "Iconv.h"
#include "TranscodeSupport.h"
#include "Transcoder.h"

#include <gtest/gtest.h>

#include <glob.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace cvconvert {
namespace {

using testing::CodePoints;
using testing::ConvertInPieces;
using testsupport::IconvWhole;

const TextCode kCodes[] = {TextCode::Utf8, TextCode::Gb2312, TextCode::Gbk, TextCode::Big5, TextCode::Cp950};

// Random text of a code set: hanzi (in words, alone, in long runs), symbols, ASCII, a
// byte-order mark, and bytes of no character.
std::string RandomText(TextCode code, std::mt19937& random, std::size_t units) {
    static const char* const kPieces[] = {
        "头发", "面向对象", "朱镕基总理", "陶喆", "堃",  "来了",         "衣服干了", "以後",
        "頭髮", "瞭解",     "于",         "𠀀",   "㐀",  "，",           "。",       "“",
        "α",    "é",        " ",          "\n",   "abc", "\xEF\xBB\xBF", "一只只",   "系上了安全带"};
    static const char* const kInvalid[] = {"\x80",         "\xE8\xAF",         "\xC0\x80",
                                           "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
    std::string text;
    for (std::size_t i = 0; i < units; ++i) {
        const unsigned pick = random() % 100;
        if (code != TextCode::Utf8 && pick < 30) {
            text += static_cast<char>(0x81 + random() % 126);  // a pair, or a stray byte
            text += static_cast<char>(0x40 + random() % 191);
        } else if (code != TextCode::Utf8 && pick < 33) {
            text += static_cast<char>(0x80 + random() % 128);
        } else if (code == TextCode::Utf8 && pick < 5) {
            text += kInvalid[random() % std::size(kInvalid)];
        } else {
            std::string piece = kPieces[random() % std::size(kPieces)], encoded;
            if (code == TextCode::Utf8)
                text += piece;
            else if (IconvWhole(code == TextCode::Gb2312 || code == TextCode::Gbk ? "CP936" : "CP950",
                                "UTF-8", piece, encoded))
                text += encoded;
        }
    }
    return text;
}

// Converting in random pieces gives the bytes and findings of converting at once, and so
// does converting the parts of a text cut after bytes where CutsAfter allows it.
TEST(TranscoderContract, PiecesAndCutsAsAWhole) {
    std::mt19937 random(20);
    for (Variant variant : {Variant::S2T, Variant::T2S}) {
        for (bool chars : {false, true}) {
            for (TextCode from : kCodes) {
                for (TextCode to : kCodes) {
                    auto t = MakeTranscoder(variant, chars, from, to);
                    for (int round = 0; round < 8; ++round) {
                        const std::string text = RandomText(from, random, 200);
                        const auto whole = ConvertInPieces(*t, text);
                        auto clone = t->Clone();
                        const auto pieces =
                            ConvertInPieces(*clone, text, testing::RandomPieces(text.size(), random));
                        ASSERT_EQ(pieces.out, whole.out);
                        ASSERT_EQ(pieces.tally, whole.tally);
                        ASSERT_EQ(pieces.blank.size(), whole.blank.size());
                        ASSERT_EQ(pieces.passed.size(), whole.passed.size());
                        for (std::size_t i = 0; i < whole.passed.size(); ++i) {
                            ASSERT_EQ(pieces.passed[i].offset, whole.passed[i].offset);
                            ASSERT_EQ(std::memcmp(pieces.passed[i].bytes, whole.passed[i].bytes, 4), 0);
                        }
                        std::string parts;
                        std::size_t begin = 0;
                        for (std::size_t i = 0; i < text.size(); ++i) {
                            if (t->CutsAfter(static_cast<std::uint8_t>(text[i])) && random() % 4 == 0) {
                                parts += ConvertInPieces(*t, text.substr(begin, i + 1 - begin)).out;
                                begin = i + 1;
                            }
                        }
                        parts += ConvertInPieces(*t, text.substr(begin)).out;
                        ASSERT_EQ(parts, whole.out);
                    }
                }
            }
        }
    }
}

// A run of hanzi longer than a piece may carry is cut where the word-aware converter cuts it.
TEST(TranscoderContract, LongRunInPieces) {
    std::string text;
    for (int i = 0; i < 3 * static_cast<int>(kPhraseMaxRun); ++i) text += i % 3 == 0 ? "头" : "发";
    auto t = MakeTranscoder(Variant::S2T, false, TextCode::Utf8, TextCode::Utf8);
    std::mt19937 random(3);
    std::vector<std::size_t> sizes;
    for (std::size_t left = text.size(); left > 0;) {
        const std::size_t size = std::min<std::size_t>(left, 1000 + random() % 9000);
        sizes.push_back(size);
        left -= size;
    }
    EXPECT_EQ(ConvertInPieces(*t, text, sizes).out, ConvertInPieces(*t, text).out);
}

std::string CharacterOf(char32_t cp) {
    std::string utf8;
    IconvWhole("UTF-8", "UTF-32LE", std::string(reinterpret_cast<const char*>(&cp), 4), utf8);
    return utf8;
}

// Checks the agreement on `utf8`, whose characters are those of `legacy` (in GB2312 for
// s2t, in Big5 for t2s) one by one.
void ExpectAgreement(Variant variant, const std::string& utf8, const std::string& legacy,
                     const std::string& what) {
    const bool s2t = variant == Variant::S2T;
    auto words = MakePhraseConverter(s2t ? cvscan::Direction::GBtoBIG5 : cvscan::Direction::BIG5toGB);
    std::string chosen = legacy;
    ASSERT_EQ(words->Convert(chosen.data(), chosen.size(), true, nullptr), chosen.size());
    auto t = MakeTranscoder(variant, false, TextCode::Utf8, TextCode::Utf8);
    const std::u32string in = CodePoints(utf8), out = CodePoints(ConvertInPieces(*t, utf8).out);
    ASSERT_EQ(in.size(), out.size()) << what;
    const char* other = s2t ? "CP950" : "CP936";
    auto own = MakeTranscoder(variant, true, TextCode::Utf8, TextCode::Utf8);
    std::map<std::string, std::u32string> read;
    std::size_t at = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] < 0x80) {
            ASSERT_EQ(out[i], in[i]) << what;
            ++at;
            continue;
        }
        const std::string pair = chosen.substr(at, 2);
        at += 2;
        if (!(in[i] >= 0x4E00 && in[i] <= 0x9FFF)) {
            ASSERT_EQ(out[i], in[i]) << what << " at character " << i;
            continue;
        }
        if (pair == "  ") {
            // Blank in the other code set: the hanzi's own form, as --chars writes it.
            const std::string one = CharacterOf(in[i]);
            EXPECT_EQ(CodePoints(ConvertInPieces(*own, one).out), std::u32string(1, out[i]))
                << what << " at " << i;
            continue;
        }
        auto found = read.find(pair);
        if (found == read.end()) {
            std::string utf8Pair;
            ASSERT_TRUE(IconvWhole("UTF-8", other, pair, utf8Pair)) << what;
            found = read.emplace(pair, CodePoints(utf8Pair)).first;
        }
        ASSERT_EQ(found->second.size(), 1u);
        ASSERT_EQ(out[i], found->second[0]) << what << " at character " << i;
    }
}

// The messages of the catalogues of one language, those that `codec` holds, one a line.
std::string Catalogues(const char* language, const char* codec) {
    glob_t found{};
    std::string text;
    const std::string pattern = std::string("/usr/share/locale/") + language + "/LC_MESSAGES/*.mo";
    if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t f = 0; f < found.gl_pathc; ++f) {
            std::ifstream file(found.gl_pathv[f], std::ios::binary);
            const std::string mo((std::istreambuf_iterator<char>(file)), {});
            const auto word = [&](std::size_t at) {
                std::uint32_t v = 0;
                if (at + 4 <= mo.size()) std::memcpy(&v, mo.data() + at, 4);
                return v;
            };
            if (word(0) != 0x950412DE) continue;
            const std::uint32_t count = word(8), table = word(16);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
                if (offset + length > mo.size() || length == 0) continue;
                std::string message = mo.substr(offset, length), encoded;
                for (char& c : message)
                    if (c == '\0' || c == '\n') c = ' ';
                if (IconvWhole(codec, "UTF-8", message, encoded)) text += message + "\n";
            }
        }
    }
    globfree(&found);
    return text;
}

void ExpectAgreementOnCatalogues(Variant variant, const char* language, const char* codec) {
    const std::string text = Catalogues(language, codec);
    if (text.empty()) GTEST_SKIP() << "no message catalogue of " << language << " is installed";
    std::string legacy;
    ASSERT_TRUE(IconvWhole(variant == Variant::S2T ? "CP936" : "CP950", "UTF-8", text, legacy));
    ExpectAgreement(variant, text, legacy, language);
}

TEST(TranscoderAgreement, S2TOnTheCatalogues) {
    ExpectAgreementOnCatalogues(Variant::S2T, "zh_CN", "GB2312");
}
TEST(TranscoderAgreement, T2SOnTheCatalogues) { ExpectAgreementOnCatalogues(Variant::T2S, "zh_TW", "BIG5"); }

// Random text of the code set's characters: hanzi, symbols and ASCII.
TEST(TranscoderAgreement, OnRandomText) {
    std::mt19937 random(18);
    for (Variant variant : {Variant::S2T, Variant::T2S}) {
        const bool s2t = variant == Variant::S2T;
        std::string legacy;
        for (int i = 0; i < 200000; ++i) {
            std::string unit;
            if (random() % 5 == 0) {
                unit = std::string(1, static_cast<char>(0x20 + random() % 95));
            } else {
                const int lead = s2t ? 0xA1 + random() % 87 : 0xA1 + random() % 0x59;
                const int trail =
                    s2t ? 0xA1 + random() % 94 : (random() % 2 ? 0x40 + random() % 63 : 0xA1 + random() % 94);
                unit = {static_cast<char>(lead), static_cast<char>(trail)};
            }
            std::string utf8;
            if (IconvWhole("UTF-8", s2t ? "GB2312" : "BIG5", unit, utf8) &&
                IconvWhole("UTF-8", s2t ? "CP936" : "CP950", unit, utf8))
                legacy += unit;
        }
        std::string utf8;
        ASSERT_TRUE(IconvWhole("UTF-8", s2t ? "CP936" : "CP950", legacy, utf8));
        ExpectAgreement(variant, utf8, legacy, s2t ? "random GB2312" : "random Big5");
    }
}

}  // namespace
}  // namespace cvconvert
