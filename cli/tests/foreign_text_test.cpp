// The test of text that looks like UTF-8: a table of texts read by each code page, whole and
// cut, and the pieces of a table's sample; the real texts of the machine are in
// bench/foreign_text_rates.py, which a test runs.
#include "run/ForeignText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cvscan::CodeSet;

struct Case {
    const char* what;
    std::string text;
    bool cut;
    bool refusedGBK;   // by gb2big5, which reads code page 936
    bool refusedBig5;  // by big52gb, code page 950
};

bool Refused(CodeSet set, const std::vector<std::string>& pieces, bool cut) {
    ForeignTextCheck check(set);
    for (const std::string& p : pieces) check.Add(p.data(), p.size(), cut);
    return check.LooksLikeUtf8();
}

TEST(ForeignText, UTF8TextIsRefusedWhereTheCodePageCannotReadItWhole) {
    const Case cases[] = {
        // E4 B8 | AD E6 (GB2312's empty row AD) | 96 87: no GBK text; 0A after a lone B8 in Big5.
        {"中文 in UTF-8", "\xE4\xB8\xAD\xE6\x96\x87\n", false, true, true},
        // E6 89 | 93 E5 | BC 80: three GBK characters, so code page 936 reads it whole.
        {"打开 in UTF-8", "\xE6\x89\x93\xE5\xBC\x80\n", false, false, true},
        {"打开 after UTF-8's byte order mark", "\xEF\xBB\xBF\xE6\x89\x93\xE5\xBC\x80", false, true, true},
        // D6 D0 CE C4 is also UTF-8 (U+05D0 U+0384): real text of the code page is never refused.
        {"中文 in GBK", "\xD6\xD0\xCE\xC4", false, false, false},
        {"中文 in Big5", "\xA4\xA4\xA4\xE5", false, false, false},
        {"ASCII", "plain text\n", false, false, false},
        {"empty", "", false, false, false},
        // GBK with a stray byte: no UTF-8 either.
        {"GBK cut short", "\xD6\xD0\xCE", false, false, false},
        // UTF-8 cut inside its last character: UTF-8 when the sample's end cut it, else not.
        // ... and in code page 950, E4 B8 | AD E6 and a lead byte 96 at the cut.
        {"UTF-8 cut by the sample's end", "\xE4\xB8\xAD\xE6\x96", true, true, false},
        {"UTF-8 ending inside a character", "\xE4\xB8\xAD\xE6\x96", false, false, false},
        // E9 A6 96 (U+9996 首) with a GBK lead left alone by the cut: code page 936 text.
        {"a lead byte at the cut", "\xE9\xA6\x96", true, false, false},
        {"a lone lead byte at the end", "\xE9\xA6\x96", false, true, true},
        // E2 80 94 (an em dash): E2 80 is a GBK character, 94 before a blank a stray byte; 80
        // is no trail byte of code page 950.
        {"an em dash in English text", "a \xE2\x80\x94 b", false, true, true},
        // C2 A0 (a no-break space) is a GBK character, but C2 a stray byte of code page 950.
        {"UTF-8 no-break space", "\xC2\xA0", false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Refused(CodeSet::CP936, {c.text}, c.cut), c.refusedGBK) << c.what << ", code page 936";
        EXPECT_EQ(Refused(CodeSet::CP950, {c.text}, c.cut), c.refusedBig5) << c.what << ", code page 950";
    }
}

TEST(ForeignText, EachPieceIsReadOnItsOwn) {
    // Each piece is valid UTF-8 and text of code page 936; joined they would read otherwise.
    const std::string a = "\xE6\x89\x93\xE5\xBC\x80", b = "\xD6\xD0";
    EXPECT_FALSE(Refused(CodeSet::CP936, {a, b, a}, false));
    // One piece that is not UTF-8 clears the whole sample: it is no UTF-8 text.
    EXPECT_FALSE(Refused(CodeSet::CP936, {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE"}, false));
    EXPECT_TRUE(Refused(CodeSet::CP936, {"abc", "\xE4\xB8\xAD\xE6\x96\x87", a}, false));
    // The byte order mark counts at the beginning of the first piece only: EF BB | BF 61 is GBK.
    EXPECT_TRUE(Refused(CodeSet::CP936,
                        {"\xEF\xBB\xBF"
                         "a"},
                        false));
    EXPECT_FALSE(Refused(CodeSet::CP936,
                         {"x",
                          "\xEF\xBB\xBF"
                          "a"},
                         false));
}

TEST(ForeignText, EveryPairOfTheCodePagesThatStandsForACharacterIsTextOfIt) {
    // The pairs of no character: an unassigned GB2312 cell (AA A1), a GBK user-defined cell
    // (F8 A1), code page 950's user-defined area (81 40) and its unassigned cell A3 C0; C7 40
    // is a kana of the tables' extension area.
    for (const auto& [set, pair, character] : {std::tuple{CodeSet::CP936, "\xB0\xA1", true},
                                               {CodeSet::CP936, "\x81\x40", true},
                                               {CodeSet::CP936, "\xAA\xA1", false},
                                               {CodeSet::CP936, "\xF8\xA1", false},
                                               {CodeSet::CP936, "\x80", false},
                                               {CodeSet::CP950, "\xA4\x40", true},
                                               {CodeSet::CP950, "\xC7\x40", true},
                                               {CodeSet::CP950, "\x81\x40", false},
                                               {CodeSet::CP950, "\xA3\xC0", false},
                                               {CodeSet::CP950, "\xA4\x80", false}})
        EXPECT_EQ(IsCodePageText(set, pair, std::char_traits<char>::length(pair), false), character)
            << cvscan::CodeSetName(set) << " " << pair;
}

}  // namespace
