// The contents of GBOrder and BIG5Order, checked against what the tables must show: their
// layout, the cells that hold 0x2020 by rule, the rules of each GB2312 row and Big5 area,
// the value ranges, the pairs that two GB2312 cells share, and the entries that the
// conversion relies on. Cell facts (which Big5 cell holds a Greek letter, a box-drawing
// line, a bopomofo letter) are those of the published code pages cp936 and cp950.
#include "Cvcode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The word of a cell without a counterpart: two ASCII spaces. Both bytes are equal, so it reads
// the same in either byte order, and its high byte lies below every lead byte, so it can't be
// taken for a pair.
constexpr std::uint16_t kNone = 0x2020;

// Pairs and table words in these tests keep the lead byte high, so 0xD6D0 has lead D6 and trail
// D0. The entries of the pair tables hold it low.
int Lead(std::uint16_t pair) { return pair >> 8; }
int Trail(std::uint16_t pair) { return pair & 0xFF; }

// Position of a pair in GBOrder: D6D0 gives 53 * 94 + 47 = 5029. Nothing is range-checked, so a
// pair off the grid gives a negative index or that of some other cell.
int GBIndex(std::uint16_t pair) { return (Lead(pair) - 0xA1) * 94 + (Trail(pair) - 0xA1); }

// Position of a pair in BIG5Order. Trails 40..7E fill columns 0..62 and A1..FE columns 63..156, so
// A4A4 gives 3 * 157 + 63 + 3 = 537. A trail in the gap 7F..A0 would land on columns 29..62, which
// belong to other cells, so callers must pass valid pairs.
int BIG5Index(std::uint16_t pair) {
    const int trail = Trail(pair);
    const int column = trail <= 0x7E ? trail - 0x40 : 63 + (trail - 0xA1);
    return (Lead(pair) - 0xA1) * 157 + column;
}

// Inverse of GBIndex for 0 up to the table size: index 93 gives A1FE, and 94 starts the next row
// at A2A1.
std::uint16_t GBPair(int index) {
    return static_cast<std::uint16_t>(((0xA1 + index / 94) << 8) | (0xA1 + index % 94));
}

// Inverse of BIG5Index. The trail jumps over the gap at column 63: index 62 gives A17E and index
// 63 gives A1A1.
std::uint16_t BIG5Pair(int index) {
    const int column = index % 157;
    const int trail = column < 63 ? 0x40 + column : 0xA1 + (column - 63);
    return static_cast<std::uint16_t>(((0xA1 + index / 157) << 8) | trail);
}

// GB and BIG5 look up without a bounds check. They are plain functions so that CountNone can take
// either as its table argument.
std::uint16_t GB(std::uint16_t pair) { return GBOrder[GBIndex(pair)]; }
std::uint16_t BIG5(std::uint16_t pair) { return BIG5Order[BIG5Index(pair)]; }

std::string Hex(std::uint16_t w) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", w);
    return text;
}

// Every GB2312 pair in first..last (index order).
std::vector<std::uint16_t> GBRange(std::uint16_t first, std::uint16_t last) {
    // Stepping by index instead of by pair value keeps the range on the grid: A8EA..A9A3 goes from
    // A8FE straight to A9A1, 24 cells in all. Both ends are included.
    std::vector<std::uint16_t> pairs;
    for (int i = GBIndex(first); i <= GBIndex(last); ++i) pairs.push_back(GBPair(i));
    return pairs;
}

// As GBRange, on the Big5 grid: after A17E comes A1A1, where counting up the pair value would
// produce 33 trails that no cell has.
std::vector<std::uint16_t> BIG5Range(std::uint16_t first, std::uint16_t last) {
    std::vector<std::uint16_t> pairs;
    for (int i = BIG5Index(first); i <= BIG5Index(last); ++i) pairs.push_back(BIG5Pair(i));
    return pairs;
}

// The cells that GB2312 leaves unassigned.
const std::vector<std::pair<std::uint16_t, std::uint16_t>> kGBUnassigned = {
    {0xA2A1, 0xA2B0}, {0xA2E3, 0xA2E4}, {0xA2EF, 0xA2F0}, {0xA2FD, 0xA2FE}, {0xA4F4, 0xA4FE},
    {0xA5F7, 0xA5FE}, {0xA6B9, 0xA6C0}, {0xA6D9, 0xA6FE}, {0xA7C2, 0xA7D0}, {0xA7F2, 0xA7FE},
    {0xA8BB, 0xA8C4}, {0xA8EA, 0xA9A3}, {0xA9F0, 0xAFFE}, {0xD7FA, 0xD7FE},
};

bool GBAssigned(std::uint16_t pair) {
    // The bytes must be checked before any index is compared. A27F, for example, would get index
    // 94 - 34 = 60, the index of A1DD, and pass for an assigned cell.
    if (Lead(pair) < 0xA1 || Lead(pair) > 0xF7 || Trail(pair) < 0xA1 || Trail(pair) > 0xFE) return false;
    for (const auto& [first, last] : kGBUnassigned)
        if (GBIndex(first) <= GBIndex(pair) && GBIndex(pair) <= GBIndex(last)) return false;
    return true;
}

// The pairs must belong to the code that `table` is indexed by: GBRange goes with GB, BIG5Range
// with BIG5. A mixed call would read other cells or run outside the array.
int CountNone(const std::vector<std::uint16_t>& pairs, std::uint16_t (*table)(std::uint16_t)) {
    return static_cast<int>(
        std::count_if(pairs.begin(), pairs.end(), [&](std::uint16_t p) { return table(p) == kNone; }));
}

// --- Layout ---------------------------------------------------------------------------

TEST(TablesLayout, IndicesFollowTheGrids) {
    // GB2312: 94 cells a row from A1A1; Big5: 157 cells a row from A140, 0x7F..0xA0 skipped.
    const std::vector<std::pair<std::uint16_t, int>> gb = {
        {0xA1A1, 0},    {0xA1FE, 93},   {0xA2A1, 94},   {0xA3B0, 203},  {0xA4A1, 282},
        {0xA5F6, 461},  {0xA9A5, 756},  {0xAAA1, 846},  {0xB0A1, 1410}, {0xBABA, 2375},
        {0xD6D0, 5029}, {0xD7FA, 5165}, {0xE3E8, 6275}, {0xF7FE, 8177}};
    // Both directions are checked because the later tests enumerate cells with the pair functions
    // and look them up with the index functions; an error in either would make them test the wrong
    // cells.
    for (const auto& [pair, index] : gb) {
        EXPECT_EQ(GBIndex(pair), index) << Hex(pair);
        EXPECT_EQ(GBPair(index), pair) << index;
    }
    // The list takes in both sides of the trail gap (A17E, A1A1) and of a row change (A1FE, A240),
    // where a wrong column count would show first.
    const std::vector<std::pair<std::uint16_t, int>> big5 = {
        {0xA140, 0},    {0xA17E, 62},   {0xA1A1, 63},   {0xA1FE, 156},  {0xA240, 157},
        {0xA440, 471},  {0xA4A4, 537},  {0xA578, 684},  {0xABE1, 1697}, {0xBA7E, 3987},
        {0xC6E7, 5942}, {0xC940, 6280}, {0xC972, 6330}, {0xFEFE, 14757}};
    for (const auto& [pair, index] : big5) {
        EXPECT_EQ(BIG5Index(pair), index) << Hex(pair);
        EXPECT_EQ(BIG5Pair(index), pair) << index;
    }
    // 87 rows (leads A1..F7) of 94 cells, and 94 rows (leads A1..FE) of 157 cells.
    EXPECT_EQ(std::size(GBOrder), 8178u);
    EXPECT_EQ(std::size(BIG5Order), 14758u);
}

// --- Listed entries -------------------------------------------------------------------

struct Entry {
    // `pair` is the cell looked up and `word` the content expected there; `why` only goes into the
    // failure message.
    std::uint16_t pair;
    std::uint16_t word;
    const char* why;
};

TEST(TablesEntries, GBOrderListedEntries) {
    const Entry entries[] = {
        {0xA1A1, kNone, "ideographic space, the first entry"},
        {0xA1A2, 0xA142, "ideographic comma"},
        {0xA1A4, 0xA145, "middle dot to the hyphenation point"},
        {0xA1DC, 0xA1D8, "less-than-or-equal to less-than over equal"},
        {0xA1C6, 0xA355, "n-ary summation to Greek capital sigma"},
        {0xA1C7, 0xA353, "n-ary product to Greek capital pi"},
        {0xA3A7, 0xA1AC, "full-width apostrophe to the prime"},
        {0xA3B0, 0xA2AF, "full-width digit zero"},
        {0xA3FC, 0xA1FD, "full-width vertical line to divides"},
        {0xA4A1, 0xC6E7, "hiragana small a, the first kana"},
        {0xA5F6, 0xC7F2, "katakana small ke, the last kana"},
        {0xA6B0, kNone, "Greek capital pi"},
        {0xA6B2, kNone, "Greek capital sigma"},
        {0xA7A1, kNone, "Cyrillic capital a"},
        {0xA8C5, 0xA374, "bopomofo b"},
        {0xA9A5, 0xF9F9, "heavy horizontal to double horizontal"},
        {0xA9B3, 0xF9DD, "heavy down and right to double down and right"},
        {0xA9A6, 0xA157, "light vertical to U+FE31"},
        {0xA9A8, 0xA14B, "dashed horizontal to U+2026"},
        {0xAAA1, kNone, "first cell of the unassigned rows"},
        {0xB0A1, 0xB0DA, "U+554A, the first level-1 hanzi"},
        {0xB0AE, 0xB752, "U+7231 to U+611B"},
        {0xB9FA, 0xB0EA, "U+56FD to U+570B"},
        {0xBABA, 0xBA7E, "U+6C49 to U+6F22, trail byte in 0x40..0x7E"},
        {0xBAF3, 0xABE1, "U+540E to U+5F8C although Big5 has U+540E"},
        {0xC4FE, 0xB9E7, "U+5B81 to U+5BE7"},
        {0xCDAE, 0xCB78, "U+5F64 to U+809C"},
        {0xCEC4, 0xA4E5, "U+6587"},
        {0xD6D0, 0xA4A4, "U+4E2D"},
        {0xD7FA, kNone, "unassigned cell after the last level-1 hanzi"},
        {0xD8A1, 0xC948, "U+4E8D, the first level-2 hanzi"},
        {0xE3E8, 0xCB53, "U+6C68 to the look-alike U+6C69"},
        {0xE3E9, 0xA851, "U+6C69 to the look-alike U+6C68"},
        {0xEBC0, 0xA7CD, "U+809C to U+5F64"},
        {0xB9E8, kNone, "U+7845, although Big5 has it"},
        {0xBFE6, kNone, "U+630E, although Big5 has it"},
        {0xF7FE, kNone, "U+9F44, the last entry"},
    };
    // Comparing the hex texts makes a failure print both words as code values instead of decimal
    // numbers.
    for (const Entry& e : entries)
        EXPECT_EQ(Hex(GB(e.pair)), Hex(e.word)) << "GBOrder " << Hex(e.pair) << ": " << e.why;
}

TEST(TablesEntries, BIG5OrderListedEntries) {
    // The tables are not inverses, so each direction needs its own list: GBOrder takes BAF3 to
    // ABE1, while BIG5Order takes ABE1 to E1E1.
    const Entry entries[] = {
        {0xA140, kNone, "ideographic space, the first entry"},
        {0xA141, 0xA3AC, "full-width comma"},
        {0xA156, 0xA9A5, "en dash to the heavy horizontal"},
        {0xA271, 0xA9EF, "light cross to the heavy cross"},
        {0xA440, 0xD2BB, "U+4E00, the first frequently used hanzi"},
        {0xA4A1, 0xB3F3, "U+4E11"},
        {0xA4A4, 0xD6D0, "U+4E2D"},
        {0xA4BA, 0xC4DA, "U+5167 to U+5185"},
        {0xA4FE, 0xB1FB, "U+4E19"},
        {0xA578, 0xCCA8, "U+53F0"},
        {0xA7CD, 0xEBC0, "U+5F64 to U+809C"},
        {0xABE1, 0xE1E1, "U+5F8C, not back to BAF3"},
        {0xB0EA, 0xB9FA, "U+570B to U+56FD"},
        {0xBA7E, 0xBABA, "U+6F22 to U+6C49, column 62"},
        {0xC6E7, 0xEBCA, "the one word of C6A1..C8FE other than 0x2020"},
        {0xC6E8, kNone, "a kana cell"},
        {0xC940, kNone, "U+4E42, the first less frequently used hanzi"},
        {0xC941, 0xD8BF, "U+4E5C"},
        {0xC972, kNone, "U+5B81 although GB2312 has it"},
        {0xFEFE, kNone, "the last entry"},
    };
    for (const Entry& e : entries)
        EXPECT_EQ(Hex(BIG5(e.pair)), Hex(e.word)) << "BIG5Order " << Hex(e.pair) << ": " << e.why;
}

// The cells of each table that hold `word`.
std::vector<std::uint16_t> GBHolders(std::uint16_t word) {
    // Cells come out in index order, which is ascending pair order, so the expected lists must be
    // sorted the same way.
    std::vector<std::uint16_t> cells;
    for (int i = 0; i < kGBOrderSize; ++i)
        if (GBOrder[i] == word) cells.push_back(GBPair(i));
    return cells;
}

std::vector<std::uint16_t> BIG5Holders(std::uint16_t word) {
    std::vector<std::uint16_t> cells;
    for (int i = 0; i < kBIG5OrderSize; ++i)
        if (BIG5Order[i] == word) cells.push_back(BIG5Pair(i));
    return cells;
}

TEST(TablesEntries, BIG5OrderValuesHeldByFourCells) {
    // Four Big5 cells share one GB2312 pair here, so a round trip can bring back at most one of
    // them.
    EXPECT_EQ(BIG5Holders(0xCCA8), (std::vector<std::uint16_t>{0xA578, 0xBB4F, 0xBBE4, 0xC269}));
    EXPECT_EQ(BIG5Holders(0xBBB6), (std::vector<std::uint16_t>{0xC577, 0xF5CC, 0xF94E, 0xF9C2}));
}

TEST(TablesEntries, GBOrderManyToOneIsExactlyTheEightSharedPairs) {
    const std::map<std::uint16_t, std::vector<std::uint16_t>> shared = {
        {0xBCB7, {0xB0CE, 0xB2A6}}, {0xB0D1, {0xB2CE, 0xC8FE}}, {0xABE1, {0xBAF3, 0xE1E1}},
        {0xC0B1, {0xC3D6, 0xE5F4}}, {0xB9B3, {0xCFF1, 0xCFF3}}, {0xA9F3, {0xD3DA, 0xECB6}},
        {0xBE6C, {0xD3E0, 0xE2C5}}, {0xB5DB, {0xD6F8, 0xD7C5}}};
    for (const auto& [word, cells] : shared) EXPECT_EQ(GBHolders(word), cells) << Hex(word);

    // The loop above shows that the listed words have exactly these holders, but not that the list
    // is complete. Counting the holders of every word does; 0x2020 is left out because many cells
    // hold it.
    std::map<std::uint16_t, int> held;
    for (std::uint16_t w : GBOrder)
        if (w != kNone) ++held[w];
    for (const auto& [word, n] : held)
        if (!shared.count(word)) {
            EXPECT_EQ(n, 1) << Hex(word) << " is held by more than one cell";
        }
}

// --- Encoding and value ranges --------------------------------------------------------

TEST(TablesValues, NoZeroByteAndHighByteAbove0x80) {
    // The pair tables use 0 for a value that is no pair, so a word of 0 here would be mistaken for
    // that. 0x2020 passes the zero checks and is exempt only from the bound on the high byte.
    auto check = [](const std::uint16_t* table, int size, const char* name) {
        for (int i = 0; i < size; ++i) {
            const std::uint16_t w = table[i];
            EXPECT_NE(w >> 8, 0) << name << "[" << i << "]";
            EXPECT_NE(w & 0xFF, 0) << name << "[" << i << "]";
            if (w != kNone) {
                EXPECT_GE(w >> 8, 0x80) << name << "[" << i << "] = " << Hex(w);
            }
        }
    };
    check(GBOrder, kGBOrderSize, "GBOrder");
    check(BIG5Order, kBIG5OrderSize, "BIG5Order");
}

TEST(TablesValues, GBOrderValuesAreBig5PairsOutsideTheUserRows) {
    // Collects the words that fall in C6A1..C8FE. As a set it shows which cells are reached, not
    // how often; the run checks and the shared-pair test cover repeats.
    std::set<std::uint16_t> extension;
    for (std::uint16_t w : GBOrder) {
        if (w == kNone) continue;
        EXPECT_TRUE(Lead(w) >= 0xA1 && Lead(w) <= 0xF9) << Hex(w);
        EXPECT_TRUE((Trail(w) >= 0x40 && Trail(w) <= 0x7E) || (Trail(w) >= 0xA1 && Trail(w) <= 0xFE))
            << Hex(w);
        EXPECT_FALSE(w >= 0xA3C0 && w <= 0xA3FE) << Hex(w) << " is a reserved Big5 cell";
        if (BIG5Index(0xC6A1) <= BIG5Index(w) && BIG5Index(w) <= BIG5Index(0xC8FE)) extension.insert(w);
    }
    // Of the extension area, exactly the 169 kana cells C6E7..C7F2 occur.
    const auto kana = BIG5Range(0xC6E7, 0xC7F2);
    EXPECT_EQ(kana.size(), 169u);
    // Equality works both ways: no other cell of the extension area is a target, and each of the
    // 169 kana cells is one.
    EXPECT_EQ(extension, std::set<std::uint16_t>(kana.begin(), kana.end()));
}

TEST(TablesValues, BIG5OrderValuesAreAssignedGB2312Pairs) {
    for (int i = 0; i < kBIG5OrderSize; ++i) {
        const std::uint16_t w = BIG5Order[i];
        if (w != kNone) {
            EXPECT_TRUE(GBAssigned(w)) << "BIG5Order " << Hex(BIG5Pair(i)) << " = " << Hex(w);
        }
    }
}

// --- Cells that hold 0x2020 by rule ---------------------------------------------------

TEST(TablesNone, EveryUnassignedGB2312CellHoldsNone) {
    // The total guards the list of ranges itself: if a range were dropped or shortened, the loop
    // would still pass, but the count would fall below 733. The 564 below is six whole rows of 94.
    int unassigned = 0;
    for (const auto& [first, last] : kGBUnassigned)
        for (std::uint16_t p : GBRange(first, last)) {
            ++unassigned;
            EXPECT_EQ(GB(p), kNone) << Hex(p);
        }
    EXPECT_EQ(unassigned, 733);
    EXPECT_EQ(CountNone(GBRange(0xAAA1, 0xAFFE), GB), 564);
}

TEST(TablesNone, Big5CellsOutsideTheThreeAreasHoldNoneButC6E7) {
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> outside = {
        {0xA3C0, 0xA3FE}, {0xC6A1, 0xC8FE}, {0xF9D6, 0xF9FE}, {0xFA40, 0xFEFE}};
    int cells = 0;
    for (const auto& [first, last] : outside)
        for (std::uint16_t p : BIG5Range(first, last)) {
            ++cells;
            // C6E7 is counted as a cell but exempt from the check, which is why C6A1..C8FE has 94
            // + 2 * 157 = 408 cells and only 407 that hold 0x2020.
            if (p != 0xC6E7) {
                EXPECT_EQ(BIG5(p), kNone) << Hex(p);
            }
        }
    EXPECT_EQ(cells, 63 + 408 + 41 + 785);
    EXPECT_EQ(CountNone(BIG5Range(0xFA40, 0xFEFE), BIG5), 785);
    EXPECT_EQ(CountNone(BIG5Range(0xC6A1, 0xC8FE), BIG5), 407);
}

// --- GB2312 rows ----------------------------------------------------------------------

TEST(TablesGBRows, NoneCountsOfTheSymbolRows) {
    // Assigned and unassigned cells together.
    const std::vector<std::pair<std::uint16_t, int>> rows = {
        {0xA1, 20},     {0xA2, 62 + 22}, {0xA3, 5},       {0xA4, 11},     {0xA5, 8},
        {0xA6, 2 + 46}, {0xA7, 66 + 28}, {0xA8, 26 + 31}, {0xA9, 35 + 18}};
    // In a sum the second number is the unassigned cells. Row A9 has A9A1..A9A3 and A9F0..A9FE, 3
    // + 15 = 18, besides 35 line-drawing cells without a counterpart.
    for (const auto& [lead, none] : rows) {
        const auto row = GBRange(static_cast<std::uint16_t>(lead << 8 | 0xA1),
                                 static_cast<std::uint16_t>(lead << 8 | 0xFE));
        EXPECT_EQ(CountNone(row, GB), none) << "row " << Hex(lead);
    }
}

// Expects first..last of GBOrder to map, one for one, to the Big5 cells that follow `to` in
// index order, except the cells in `skip`, which hold 0x2020.
void ExpectRun(std::uint16_t first, std::uint16_t last, std::uint16_t to,
               const std::set<std::uint16_t>& skip = {}) {
    // The target advances by index, so a run may cross the trail gap or a row end of Big5 without
    // special handling.
    int big5 = BIG5Index(to);
    for (std::uint16_t p : GBRange(first, last)) {
        if (skip.count(p)) {
            EXPECT_EQ(GB(p), kNone) << Hex(p);
        } else {
            EXPECT_EQ(Hex(GB(p)), Hex(BIG5Pair(big5))) << Hex(p);
        }
        // A skipped cell still uses up its target, which keeps the cells after it aligned.
        ++big5;
    }
}

TEST(TablesGBRows, RomanNumeralsOneToTenOnlyInRowA2) {
    ExpectRun(0xA2F1, 0xA2FA, 0xA2B9);
    // With the ten numerals taken out, the other 84 cells of the row must be empty, the 62 + 22 of
    // the row counts.
    for (std::uint16_t p : GBRange(0xA2A1, 0xA2FE))
        if (p < 0xA2F1 || p > 0xA2FA) {
            EXPECT_EQ(GB(p), kNone) << Hex(p);
        }
}

TEST(TablesGBRows, FullWidthDigitsAndLetters) {
    ExpectRun(0xA3B0, 0xA3B9, 0xA2AF);  // digits
    ExpectRun(0xA3C1, 0xA3DA, 0xA2CF);  // capitals
    // The first 22 letters fill A2E9..A2FE; A3F7 then moves to the next row, at A340.
    ExpectRun(0xA3E1, 0xA3FA, 0xA2E9);  // small letters, running on into A340..A343
}

TEST(TablesGBRows, KanaInOrderWithoutGaps) {
    ExpectRun(0xA4A1, 0xA4F3, 0xC6E7);  // 83 hiragana
    ExpectRun(0xA5A1, 0xA5F6, 0xC77B);  // 86 katakana
    // Ties the two runs together: katakana starts right after the 83 hiragana, and both end at the
    // 169th cell, C7F2.
    EXPECT_EQ(BIG5Index(0xC77B), BIG5Index(0xC6E7) + 83);
    EXPECT_EQ(BIG5Index(0xC7F2), BIG5Index(0xC6E7) + 168);
}

TEST(TablesGBRows, GreekButCapitalPiAndSigma) {
    // The skipped cells would fall on A353 and A355, which GBOrder already gives to A1C7 and A1C6.
    // A6B1 between them still gets A354.
    ExpectRun(0xA6A1, 0xA6B8, 0xA344, {0xA6B0, 0xA6B2});
    ExpectRun(0xA6C1, 0xA6D8, 0xA35C);
}

TEST(TablesGBRows, CyrillicAndPinyinHoldNone) {
    // The whole row: 66 letters and 28 unassigned cells.
    EXPECT_EQ(CountNone(GBRange(0xA7A1, 0xA7FE), GB), 94);
    EXPECT_EQ(CountNone(GBRange(0xA8A1, 0xA8BA), GB), 26);
}

// This run of 37 crosses the trail gap: the first 11 cells go to A374..A37E, and A8D0 goes on at
// A3A1.
TEST(TablesGBRows, Bopomofo) { ExpectRun(0xA8C5, 0xA8E9, 0xA374); }

TEST(TablesGBRows, BoxDrawing) {
    // The light lines that Big5 has (cp950 A271..A27D) map to the same characters.
    const std::map<std::uint16_t, std::uint16_t> light = {
        {0xA9A4, 0xA277}, {0xA9B0, 0xA27A}, {0xA9B4, 0xA27B}, {0xA9B8, 0xA27C}, {0xA9BC, 0xA27D},
        {0xA9C0, 0xA275}, {0xA9C8, 0xA274}, {0xA9D0, 0xA273}, {0xA9D8, 0xA272}, {0xA9E0, 0xA271}};
    std::set<std::uint16_t> doubles;
    int none = 0, others = 0;
    for (std::uint16_t p : GBRange(0xA9A4, 0xA9EF)) {
        const std::uint16_t w = GB(p);
        // Light lines are tested first, so one that lost its mapping fails here and is not counted
        // among the empty cells. The three groups must add up to the 76 cells of the range: 10 +
        // 31 + 35.
        if (light.count(p)) {
            EXPECT_EQ(Hex(w), Hex(light.at(p))) << Hex(p);
        } else if (w == kNone) {
            ++none;
        } else {
            ++others;
            if (w >= 0xF9DD && w <= 0xF9F9) {
                // insert reports false for a word already seen. Together with the size of 29, the
                // full length of F9DD..F9F9, this shows that each double line is used exactly
                // once.
                EXPECT_TRUE(doubles.insert(w).second) << Hex(w) << " twice";
            }
        }
    }
    // Heavy lines to the 29 double lines, one each; A9A6 and A9A8 to U+FE31 and U+2026.
    EXPECT_EQ(doubles.size(), 29u);
    EXPECT_EQ(others, 31);
    EXPECT_EQ(none, 35);
    EXPECT_EQ(GB(0xA9A5), 0xF9F9);
    EXPECT_EQ(GB(0xA9B3), 0xF9DD);
}

TEST(TablesGBRows, RowA1) {
    const auto row = GBRange(0xA1A1, 0xA1FE);
    EXPECT_EQ(CountNone(row, GB), 20);
    // The ideographic space is one of the 20: it becomes two ASCII spaces, not Big5's own A140.
    EXPECT_EQ(GB(0xA1A1), kNone);
}

// --- Big5 areas -----------------------------------------------------------------------

TEST(TablesBIG5Areas, SymbolsAndOtherAreas) {
    EXPECT_EQ(CountNone(BIG5Range(0xA140, 0xA3BF), BIG5), 135);
    EXPECT_EQ(CountNone(BIG5Range(0xA3C0, 0xA3FE), BIG5), 63);
    EXPECT_EQ(CountNone(BIG5Range(0xF9D6, 0xF9FE), BIG5), 41);
    // The kana cells that GBOrder maps rows A4 and A5 to hold 0x2020 this way.
    EXPECT_EQ(CountNone(BIG5Range(0xC6E8, 0xC7F2), BIG5), 168);
}

}  // namespace
