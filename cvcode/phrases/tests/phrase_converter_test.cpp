// The phrase converter on sentences whose traditional form the word decides, on the cases
// where a longest match over the phrases goes wrong, on the bytes around and between runs
// of hanzi, and on the streaming contract: pieces, carries, cuts and counts. The texts are
// written here in UTF-8 and turned into GB2312 and Big5 by ICU (windows-936, windows-950).
#include "CvcodeScan.h"
#include "PhraseConverter.h"
#include "HexBytes.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using cvconvert::Finding;
using cvconvert::Findings;
using cvscan::CodeSet;

std::string Encode(const char* codePage, const std::string& utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf8.size() * 2 + 16, '\0');
    const int32_t n = ucnv_convert(codePage, "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                                   utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status)) << codePage << ": " << utf8;
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string Gb(const std::string& utf8) { return Encode("windows-936", utf8); }
std::string Big5(const std::string& utf8) { return Encode("windows-950", utf8); }

using testsupport::HexBytes;

std::string Convert(cvconvert::Converter& c, std::string s, Findings* f = nullptr) {
    EXPECT_EQ(c.Convert(s.data(), s.size(), true, f), s.size());
    return s;
}

// The table scan of code page 936, which the phrase converter reads.
std::string Plain(std::string s, Findings* f = nullptr) {
    cvscan::ConvertReference(CodeSet::CP936, s.data(), s.size(), true, f);
    return s;
}

struct Sentence {
    const char* simplified;
    const char* traditional;
};

// One simplified character, several traditional ones: the word decides.
TEST(PhraseConverter, WritesEachWordInItsOwnTraditionalForm) {
    auto converter = cvconvert::MakePhraseConverter();
    const std::vector<Sentence> sentences = {
        {"头发", "頭髮"},
        {"发现", "發現"},
        {"干什么", "幹什麼"},
        {"晒干", "曬乾"},
        {"两只猫", "兩隻貓"},
        {"只有", "只有"},
        {"日志", "日誌"},
        {"复制", "複製"},
        {"面条", "麵條"},
        {"手表", "手錶"},
        {"关系", "關係"},
        {"合并", "合併"},
        {"分钟", "分鐘"},
        {"闹钟", "鬧鐘"},
        {"理发店", "理髮店"},
        {"他的头发很长", "他的頭髮很長"},
        {"我们发现了问题", "我們發現了問題"},
        // The window's tables give some characters a form that is right alone and wrong in
        // most words; here the words decide and a character alone takes its commonest form.
        {"现象", "現象"},
        {"对象", "對象"},
        {"海拔", "海拔"},
        {"皇后", "皇后"},
        {"以后", "以後"},
        {"后", "後"},
        {"象", "象"},
        {"拔", "拔"},
    };
    for (const Sentence& s : sentences)
        EXPECT_EQ(HexBytes(Convert(*converter, Gb(s.simplified))), HexBytes(Big5(s.traditional)))
            << s.simplified;
}

// Where the longest phrase from the left takes characters of two words, the split by words
// keeps them apart.
TEST(PhraseConverter, SplitsByWordsWhereTheLongestPhraseFromTheLeftGoesWrong) {
    auto converter = cvconvert::MakePhraseConverter();
    const std::vector<Sentence> sentences = {
        {"前头发生了什么", "前頭發生了什麼"},  // not 頭髮 across 前头/发生
        {"声明了", "聲明了"},                  // not 明瞭 across 声明/了
        {"指明了方向", "指明了方向"},
        {"显示所有只读变量", "顯示所有只讀變量"},  // not 有隻
        {"但是只读到了", "但是只讀到了"},
        {"对表进行排序", "對表進行排序"},  // not 對錶
        {"互相冲突", "互相衝突"},          // not 相沖 then 突
        {"相冲突", "相衝突"},              // a listed word without a phrase: by its own split
        {"马里", "馬里"},                  // 里 in a name stays 里
        {"不复制文件", "不複製文件"},      // not 不復 then 制
        // A tie: the word 相冲 costs exactly what 相 and 冲 cost apart; the longer word wins.
        {"相冲", "相沖"},
    };
    for (const Sentence& s : sentences)
        EXPECT_EQ(HexBytes(Convert(*converter, Gb(s.simplified))), HexBytes(Big5(s.traditional)))
            << s.simplified;
}

// A word whose phrase form differs from its characters' only past its first two: no word of
// its first two characters has a form, and the run is split all the same.
TEST(PhraseConverter, FindsAPhraseFormThatDiffersOnlyPastItsFirstPair) {
    auto converter = cvconvert::MakePhraseConverter();
    const std::vector<Sentence> sentences = {
        {"塔什干", "塔什干"},  // not 幹
        {"里维拉", "里維拉"},  // not 裡
        {"他在塔什干", "他在塔什干"},
        {"春武里府", "春武里府"},
    };
    for (const Sentence& s : sentences)
        EXPECT_EQ(HexBytes(Convert(*converter, Gb(s.simplified))), HexBytes(Big5(s.traditional)))
            << s.simplified;
}

// ASCII and bytes of no pair are copied as the table scan copies them; they end a run of
// hanzi, so the words on either side are split apart.
TEST(PhraseConverter, CopiesWhatIsNoPairAsTheTablesDo) {
    auto converter = cvconvert::MakePhraseConverter();
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {Gb("头发，发现。ok"), Big5("頭髮，發現。ok")},
        {Gb("“复制”和《日志》"), Big5("“複製”和《日誌》")},
        {Gb("头") + "\x80" + Gb("发"), Big5("頭") + "\x80" + Big5("發")},  // 0x80 is no lead: two runs
        {Gb("头") + "A" + Gb("发"), Big5("頭") + "A" + Big5("發")},        // nor is ASCII
        {Gb("头发") + "\xB0", Big5("頭髮") + "\xB0"},                      // a lead meets the end
        {"\xB0\x41" + Gb("发"), Plain("\xB0\x41") + Big5("發")},           // a GBK pair, trail 0x41
        {"\xF8\xA1\xFF" + Gb("发"), Plain("\xF8\xA1\xFF") + Big5("發")},   // a pair of no character
        {"\x81\x0A" + Gb("发"), "\x81\x0A" + Big5("發")},                  // a lead before a line end
        {Gb("酶"), "  "},                                                  // no Big5 form: blank
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexBytes(Convert(*converter, c.in)), HexBytes(c.out)) << HexBytes(c.in);
        EXPECT_EQ(c.in.size(), c.out.size());
    }
}

// GBK's hanzi are part of the runs of hanzi, each in its traditional form as the table scan
// of code page 936 writes it, and the words beside them are split as words.
TEST(PhraseConverter, TakesGBKHanziIntoTheRunsOfHanzi) {
    auto converter = cvconvert::MakePhraseConverter();
    const std::vector<Sentence> sentences = {
        {"朱镕基的头发", "朱鎔基的頭髮"}, {"镕头发", "鎔頭髮"}, {"头发镕", "頭髮鎔"},
        {"頭髮很长", "頭髮很長"},  // traditional hanzi, which GBK has, stay themselves
        {"前头镕发生", "前頭鎔發生"},
    };
    for (const Sentence& s : sentences)
        EXPECT_EQ(HexBytes(Convert(*converter, Gb(s.simplified))), HexBytes(Big5(s.traditional)))
            << s.simplified;
    // A character after a GBK one is inside the run, beside a neighbour the context model
    // knows nothing of (as after 齄), not at its edge, where 复 at the edge takes 覆.
    for (const char* next : {"复", "制", "链"}) {
        EXPECT_EQ(Convert(*converter, Gb(std::string("镕") + next)).substr(2),
                  Convert(*converter, Gb(std::string("齄") + next)).substr(2))
            << next;
    }
    EXPECT_NE(Convert(*converter, Gb("镕复")).substr(2), Convert(*converter, Gb("复")));
    // One without a Big5 form (喆) is blank inside its run, counted so, with its bytes.
    const std::string text = Gb("陶喆说");
    Findings findings;
    EXPECT_EQ(HexBytes(Convert(*converter, text, &findings)), HexBytes(Big5("陶") + "  " + Big5("說")));
    ASSERT_EQ(findings.First(Finding::Kind::Blank).size(), 1u);
    EXPECT_EQ(findings.First(Finding::Kind::Blank)[0].offset, 2u);
    EXPECT_EQ(HexBytes(std::string(
                  reinterpret_cast<const char*>(findings.First(Finding::Kind::Blank)[0].bytes), 2)),
              HexBytes(text.substr(2, 2)));
}

// Every character goes to the Big5 pair of its own traditional form where Big5 has one,
// whatever the character tables give it: symbols they leave blank or give a look-alike,
// hanzi they leave blank, Taiwan's standard forms; else (叁) the tables' pair.
TEST(PhraseConverter, WritesEveryCharacterThatBig5HasThroughUnicode) {
    auto converter = cvconvert::MakePhraseConverter();
    const std::vector<Sentence> sentences = {
        {"\u3000头发", "\u3000頭髮"},  // the ideographic space, not two spaces
        {"等等……", "等等……"},          // the ellipsis A1AD to A14B
        {"～￠￡￥", "～￠￡￥"},      // full-width forms
        {"Π与Σ", "Π與Σ"},              // Greek the tables leave blank
        {"硅", "硅"},                  // hanzi the tables leave blank
        {"挎包", "挎包"},
        {"泄漏", "洩漏"},  // Taiwan's standard forms of characters that OpenCC writes as themselves
        {"污染", "汙染"},
        {"泄", "洩"},
        {"污", "汙"},
    };
    for (const Sentence& s : sentences)
        EXPECT_EQ(HexBytes(Convert(*converter, Gb(s.simplified))), HexBytes(Big5(s.traditional)))
            << s.simplified;
    EXPECT_EQ(HexBytes(Convert(*converter, Gb("叁"))), HexBytes(Plain(Gb("叁"))));
    EXPECT_NE(HexBytes(Plain(Gb("叁"))), "20 20 ");

    // The symbol rows A1..AF: a symbol that code page 950 has becomes its pair, any other
    // the tables' pair (a look-alike, or two spaces).
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cp936 = ucnv_open("windows-936", &status);
    UConverter* cp950 = ucnv_open("windows-950", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    int throughUnicode = 0;
    for (int lead = 0xA1; lead <= 0xAF; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const std::string pair{char(lead), char(trail)};
            UChar u[4];
            char big5[8];
            status = U_ZERO_ERROR;
            const int32_t units = ucnv_toUChars(cp936, u, 4, pair.data(), 2, &status);
            std::string expected = Plain(pair);
            if (U_SUCCESS(status) && units == 1 && !(u[0] >= 0xE000 && u[0] <= 0xF8FF)) {
                status = U_ZERO_ERROR;
                ucnv_setFromUCallBack(cp950, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
                const int32_t n = ucnv_fromUChars(cp950, big5, sizeof big5, u, 1, &status);
                if (U_SUCCESS(status) && n == 2) {
                    expected = std::string(big5, 2);
                    ++throughUnicode;
                }
            }
            EXPECT_EQ(HexBytes(Convert(*converter, pair)), HexBytes(expected)) << HexBytes(pair);
        }
    }
    EXPECT_GT(throughUnicode, 250);
    ucnv_close(cp936);
    ucnv_close(cp950);
}

// Bytes mostly of hanzi pairs, with symbols, stray lead and trail bytes and ASCII among them.
std::string RandomText(std::mt19937& rng, std::size_t size) {
    const std::string words[] = {Gb("头发"),   Gb("发现"),   Gb("前头发生"),
                                 Gb("声明了"), Gb("两只猫"), Gb("复制")};
    std::string text;
    while (text.size() < size) {
        switch (rng() % 8) {
            case 0:
                text += static_cast<char>(rng() % 0x80);
                break;
            case 1:
                text += static_cast<char>(0x80 + rng() % 0x80);
                break;
            case 2:
                text += {static_cast<char>(0xA1 + rng() % 15), static_cast<char>(0xA1 + rng() % 94)};
                break;
            case 3:
                text += words[rng() % 6];
                break;
            default:
                text += {static_cast<char>(0xB0 + rng() % 72), static_cast<char>(0xA1 + rng() % 94)};
                break;
        }
    }
    text.resize(size);
    return text;
}

// Which bytes belong to a code pair, by the greedy scan of code page 936.
std::vector<bool> PairBytes(const std::string& text) {
    std::vector<bool> paired(text.size(), false);
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto trail = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (cvscan::RulesOf(CodeSet::CP936).IsPair(lead, trail)) {
            paired[i] = paired[i + 1] = true;
            i += 2;
        } else {
            ++i;
        }
    }
    return paired;
}

// Random bytes: the output has the input's length, every byte outside the code pairs is the
// table scan's, every pair becomes a Big5 pair or two spaces (or, one of no character,
// stays as the table scan leaves it), and the counts are the table scan's but for the pairs
// that differ in having a Big5 form.
TEST(PhraseConverter, KeepsTheLengthAndTheTableScanOutsidePairs) {
    auto converter = cvconvert::MakePhraseConverter();
    std::mt19937 rng(20261224);
    for (int round = 0; round < 300; ++round) {
        const std::string text = RandomText(rng, 1 + rng() % 400);
        Findings mine(1000), plain(1000);
        const std::string out = Convert(*converter, text, &mine);
        const std::string table = Plain(text, &plain);
        ASSERT_EQ(out.size(), text.size());
        ASSERT_EQ(Convert(*converter, text), out) << "round " << round << ": counting changed the bytes";
        const std::vector<bool> paired = PairBytes(text);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (paired[i]) continue;
            ASSERT_EQ(out[i], table[i]) << "round " << round << ", byte " << i << " of " << HexBytes(text);
        }
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (!paired[i]) continue;
            const auto lead = static_cast<unsigned char>(out[i]);
            const auto trail = static_cast<unsigned char>(out[i + 1]);
            const bool passed = table.compare(i, 2, text, i, 2) == 0 && out.compare(i, 2, text, i, 2) == 0;
            ASSERT_TRUE(passed || (lead == 0x20 && trail == 0x20) ||
                        (lead >= 0xA1 && lead <= 0xF9 && ((trail >= 0x40 && trail <= 0x7E) || trail >= 0xA1)))
                << "round " << round << ", pair at " << i << ": " << HexBytes(out.substr(i, 2));
            ++i;
        }
        EXPECT_EQ(mine.tally().passed, plain.tally().passed) << "round " << round;
        EXPECT_EQ(mine.tally().converted + mine.tally().blank, plain.tally().converted + plain.tally().blank);
        // What was passed, found by the table scan itself: the same findings, bytes and all.
        std::vector<std::string> minePassed, plainPassed;
        const auto shown = [](const Finding& f) {
            return std::to_string(f.offset) + ": " +
                   HexBytes(std::string(reinterpret_cast<const char*>(f.bytes), 2)) + "/" +
                   std::to_string(f.length);
        };
        for (const Finding& f : mine.First(Finding::Kind::Passed)) minePassed.push_back(shown(f));
        for (const Finding& f : plain.First(Finding::Kind::Passed)) plainPassed.push_back(shown(f));
        EXPECT_EQ(minePassed, plainPassed) << "round " << round;
    }
}

// Converts `text` in pieces cut at `cuts`, keeping back what each call leaves, as the
// contract asks; checks that no call keeps back more than MaxCarry.
std::string ConvertInPieces(cvconvert::Converter& c, const std::string& text, std::vector<std::size_t> cuts) {
    std::string out, carry;
    std::size_t from = 0;
    cuts.push_back(text.size());
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const bool final = i + 1 == cuts.size();
        std::string piece = carry + text.substr(from, cuts[i] - from);
        from = cuts[i];
        const std::size_t done = c.Convert(piece.data(), piece.size(), final, nullptr);
        EXPECT_LE(piece.size() - done, c.MaxCarry());
        if (final) {
            EXPECT_EQ(done, piece.size());
        }
        out += piece.substr(0, done);
        carry = piece.substr(done);
    }
    return out;
}

// A word cut between two pieces (between its characters, or inside a pair) converts as a
// whole; so does random text cut anywhere.
TEST(PhraseConverter, AWordSplitBetweenPiecesConvertsAsAWhole) {
    auto converter = cvconvert::MakePhraseConverter();
    const std::string text = Gb("看前头发生");
    const std::string whole = Convert(*converter, text);
    EXPECT_EQ(HexBytes(whole), HexBytes(Big5("看前頭發生")));
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
        EXPECT_EQ(HexBytes(ConvertInPieces(*converter, text, {cut})), HexBytes(whole))
            << "cut after byte " << cut;
    EXPECT_EQ(HexBytes(ConvertInPieces(*converter, Gb("头发"), {1, 2, 3})), HexBytes(Big5("頭髮")));

    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        const std::string random = RandomText(rng, 1 + rng() % 300);
        std::vector<std::size_t> cuts;
        for (std::size_t at = rng() % 20; at < random.size(); at += 1 + rng() % 40) cuts.push_back(at);
        ASSERT_EQ(ConvertInPieces(*converter, random, cuts), Convert(*converter, random))
            << "round " << round;
    }
}

// A run longer than the most that is carried is cut after kPhraseMaxRun hanzi, wherever the
// pieces end: a piece that holds more is converted up to the cut, and the rest kept back.
TEST(PhraseConverter, ARunLongerThanTheCarryIsCutAtTheSamePlaceInEveryPiecing) {
    auto converter = cvconvert::MakePhraseConverter();
    std::string run;
    while (run.size() < 2 * (2 * cvconvert::kPhraseMaxRun + 100))
        run += Gb("头发生");  // 3 a time: no word ends at the cut
    const std::string text = "x" + run + "y";
    const std::size_t cut = 1 + 2 * cvconvert::kPhraseMaxRun;
    for (std::size_t end : {cut, cut + 1, cut + 40}) {
        std::string piece = text.substr(0, end);
        EXPECT_EQ(converter->Convert(piece.data(), piece.size(), false, nullptr), cut)
            << "a piece of " << end;
    }
    const std::string whole = Convert(*converter, text);
    for (std::size_t step :
         {std::size_t{4096}, std::size_t{10007}, std::size_t{2 * cvconvert::kPhraseMaxRun}}) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = step; at < text.size(); at += step) cuts.push_back(at);
        EXPECT_EQ(ConvertInPieces(*converter, text, cuts), whole) << "pieces of " << step;
    }
    EXPECT_EQ(whole,
              "x" + Convert(*converter, text.substr(1, cut - 1)) + Convert(*converter, text.substr(cut)));
}

// Parts cut after any byte that CutsAfter allows convert, each as a whole text, to the bytes
// of the whole; CutsAfter holds for exactly the bytes that can neither begin nor end a pair.
TEST(PhraseConverter, PartsCutAfterAResyncByteConvertAsTheWhole) {
    auto converter = cvconvert::MakePhraseConverter();
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(converter->CutsAfter(static_cast<std::uint8_t>(b)), b < 0x40 || b == 0x7F || b == 0xFF)
            << "byte " << b;
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        const std::string text = RandomText(rng, 1 + rng() % 300);
        std::string joined;
        std::size_t from = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!converter->CutsAfter(static_cast<std::uint8_t>(text[i])) || rng() % 2 == 0) continue;
            joined += Convert(*converter, text.substr(from, i + 1 - from));
            from = i + 1;
        }
        joined += Convert(*converter, text.substr(from));
        ASSERT_EQ(joined, Convert(*converter, text)) << "round " << round;
    }
}

// A clone converts alike, and a converter left with a carry by one text does not leak it
// into the next.
TEST(PhraseConverter, ClonesConvertAlike) {
    auto converter = cvconvert::MakePhraseConverter();
    std::string pending = Gb("前头");
    EXPECT_EQ(converter->Convert(pending.data(), pending.size(), false, nullptr), 0u);
    auto clone = converter->Clone();
    const std::string text = Gb("他的头发很长，前头发生了什么");
    EXPECT_EQ(Convert(*clone, text), Convert(*converter, text));
}

// Counts: a pair without Big5 form is blank at its offset, with its source bytes.
TEST(PhraseConverter, CountsBlankPairsAtTheirOffsets) {
    auto converter = cvconvert::MakePhraseConverter();
    const std::string text = "a" + Gb("头发酶") + "\x81";
    Findings findings;
    findings.base = 100;
    Convert(*converter, text, &findings);
    EXPECT_EQ(findings.tally().converted, 2u);
    EXPECT_EQ(findings.tally().blank, 1u);
    EXPECT_EQ(findings.tally().passed, 1u);
    ASSERT_EQ(findings.First(Finding::Kind::Blank).size(), 1u);
    const Finding& blank = findings.First(Finding::Kind::Blank)[0];
    EXPECT_EQ(blank.offset, 105u);
    EXPECT_EQ(HexBytes(std::string{char(blank.bytes[0]), char(blank.bytes[1])}), HexBytes(Gb("酶")));
    EXPECT_EQ(findings.First(Finding::Kind::Passed)[0].offset, 107u);
}

}  // namespace
