// The phrase converters' word data: constant arrays that the build makes from words.txt
// (GB2312 to Big5) and words_big5.txt (Big5 to GB2312) (BuildPhraseData), in read-only
// memory from load time; safe to read from any thread. In GB2312, characters are GB2312
// hanzi, numbered by their pair: CharIndex, 0..6767 for the rows B0..F7; forms are Big5
// pairs. Big5's characters and forms are below. A form has its lead byte high; 0x2020
// marks none.
//
// The words form a trie laid out for the split's common step, "which word goes on with
// this next character": the children of each node are a small hash table of 64-bit slots
// in kSlots, and a slot holds all that the split needs of its node (its character, the cost
// of the word that ends there, whether that word has a phrase form, where its own children
// are). So a step down the trie reads one window of kWindow slots, 32 bytes, and nothing
// else. The first level is dense: one 64-bit record a character, with its own form, its
// cost as a word of one character and where its children are. Each table also tells
// whether a word with a phrase form lies in it or below it, so that a run none of whose
// pairs leads to one needs no split at all.
#pragma once

#include <cstdint>

namespace phrasedata {

inline constexpr int kCharCount = 72 * 94;  // the rows B0..F7 of 94 cells
// The number of every hanzi of code page 936 outside GB2312 (GBK's): its record, after those
// of GB2312's hanzi, holds no word and the form 0 (the converter takes the scan's).
inline constexpr std::uint16_t kOtherChar = kCharCount;

constexpr int CharIndex(std::uint8_t lead, std::uint8_t trail) { return (lead - 0xB0) * 94 + (trail - 0xA1); }

// Costs have 13 bits; kNoWord marks a node whose prefix is no word.
inline constexpr std::uint32_t kNoWord = 0x1FFF;

// A table of children, described in 35 bits: bits 0..10 its number of homes, 11 its
// multiplier, 12 set when a word with a phrase form lies in it or below it, 13..14 its tag
// (the tables' sequence number mod 4, where a slot has it too), 15..34 its first slot.
// Character c has its home at TableHome(table, c) and its slot, if it is a child, among the
// kWindow slots from there. A table takes at least as many slots as it has homes, so a
// window that runs past it reads slots of the next kWindow - 1 tables at most, whose tags
// differ from its own. Table 0, of no homes, at the empty slots 0..kWindow - 1, holds
// nothing: "no children".
inline constexpr std::uint32_t kWindow = 4;
inline constexpr std::uint32_t kMaxHomes = 0x7FF;
inline constexpr std::uint32_t kMaxBase = 0xFFFFF;
inline constexpr std::uint32_t kMultipliers[2] = {0x9E3779B1u, 0x85EBCA77u};
inline constexpr std::uint64_t kPhraseBelow = 1u << 12;

constexpr std::uint64_t MakeTable(std::uint32_t base, std::uint32_t homes, std::uint32_t multiplier,
                                  std::uint32_t tag, bool phraseBelow) {
    return homes | (multiplier & 1) << 11 | std::uint64_t{phraseBelow} << 12 | (tag & 3) << 13 |
           std::uint64_t{base} << 15;
}
constexpr std::uint32_t TableHomes(std::uint64_t table) { return table & kMaxHomes; }
constexpr std::uint32_t TableBase(std::uint64_t table) { return static_cast<std::uint32_t>(table >> 15); }
// The home of c, from the table's first slot.
constexpr std::uint32_t TableHome(std::uint64_t table, std::uint32_t c) {
    return (((c * kMultipliers[(table >> 11) & 1]) >> 16) * TableHomes(table)) >> 16;
}
// What the slot of c in the table holds in its bits 0..14 (see below).
constexpr std::uint32_t TableKey(std::uint64_t table, std::uint32_t c) {
    return c | (static_cast<std::uint32_t>(table) & 0x6000);
}

// A slot: bits 0..12 its character (kEmptyKey in an empty slot), 13..14 its table's tag,
// 15..27 the cost of its word, 28 set when the word has a phrase form, 29..63 the table of
// its children. An empty slot is no word and has no children.
inline constexpr std::uint32_t kEmptyKey = 0x1FFF;
inline constexpr std::uint64_t kEmptySlot = kEmptyKey | std::uint64_t{kNoWord} << 15;

constexpr std::uint64_t MakeSlot(std::uint64_t table, std::uint32_t c, std::uint32_t cost, bool phrase,
                                 std::uint64_t children) {
    return TableKey(table, c) | std::uint64_t{cost} << 15 | std::uint64_t{phrase} << 28 | children << 29;
}
constexpr std::uint32_t SlotCost(std::uint64_t slot) { return (slot >> 15) & kNoWord; }
constexpr bool SlotHasPhrase(std::uint64_t slot) { return ((slot >> 28) & 1) != 0; }
constexpr std::uint64_t SlotChildren(std::uint64_t slot) { return slot >> 29; }
// The bits of a slot that tell that its word, or a longer one that goes on from it, has a
// phrase form: where no slot of a run's pairs has them, the split cannot change a thing.
inline constexpr std::uint64_t kSlotPhrases = std::uint64_t{1} << 28 | kPhraseBelow << 29;

// A character's record: bits 0..15 its own form, 16..28 its cost as a word of one
// character, 29..63 the table of the second characters of its words (where a slot has the
// table of its children).
constexpr std::uint64_t MakeChar(std::uint64_t children, std::uint32_t cost, std::uint16_t form) {
    return form | std::uint64_t{cost} << 16 | children << 29;
}
constexpr std::uint16_t CharForm(std::uint64_t record) { return static_cast<std::uint16_t>(record); }
constexpr std::uint32_t CharCost(std::uint64_t record) { return (record >> 16) & kNoWord; }
constexpr std::uint64_t CharChildren(std::uint64_t record) { return record >> 29; }

// The run filter: whether a run of hanzi may be written otherwise than as its characters'
// own forms, asked of each pair of neighbours and each three in a row, without the trie. It
// holds the first two characters of every word of two characters whose slot has the phrase
// flag (a phrase form, or a pair beside which the context may choose), and the first three
// of every longer word with a phrase form; a pair that begins only longer words answers
// "look at the third". So a run none of whose pairs and threes is held (and no edge of which
// lets the context choose) is written as its characters' own forms by every split.
//
// The pairs: an exact table, its rows overlaid (each row's cells at its own offset in one
// array of 16-bit cells, where no two rows' filled cells meet). Each character that begins a
// pair that it holds has a row, numbered from 1, and each that ends one a column; a filled
// cell holds its row's number times 16 and two bits: bit 0 held, bit 1 begins longer words.
// An empty cell holds 0, and so every cell of row 0, the row of every other character, says
// "not held". kPairRows gives each character's row as its offset (bits 0..15) and its number
// times 16 (bits 16..31), kPairColumns its column (below 2^kPairColumnBits, 0 for a
// character that ends none), so that the first pass, which keeps both in each pair's entry,
// asks about two neighbours with an addition, a load and a comparison.
inline constexpr std::uint32_t kPairColumnBits = 12;
// The two bits of a cell read as `x`, the cell's 16 bits xor-ed with the number times 16 of
// the row asked (bits 2 and 3 of which the cell ignores): 0 where the cell is another row's.
constexpr std::uint32_t PairAnswer(std::uint32_t x) {
    // By a mask, not by a condition, which the compiler makes a branch that the text decides.
    return x & 3 & (0u - static_cast<std::uint32_t>(x < 16));
}
// The two bits of the cell of `row` (a kPairRows value) and `column`.
constexpr std::uint32_t PairCell(const std::uint16_t* cells, std::uint32_t row, std::uint32_t column) {
    return PairAnswer(cells[(row & 0xFFFF) + column] ^ (row >> 16));
}

// The threes: a key is the source bytes of its characters read as a little-endian number.
// A blocked Bloom filter of 2^kFilterBits 64-bit words: each key sets two bits in one word,
// so that a question reads one word; false answers "held" are rare (BuildPhraseData prints
// how rare), false answers "not held" impossible.
constexpr std::uint64_t ThreeKey(const std::uint8_t* bytes) {
    return std::uint64_t{bytes[0]} | std::uint64_t{bytes[1]} << 8 | std::uint64_t{bytes[2]} << 16 |
           std::uint64_t{bytes[3]} << 24 | std::uint64_t{bytes[4]} << 32 | std::uint64_t{bytes[5]} << 40;
}
// The word of the filter (of 2^bits) for `key`, and its two bits: a key that the filter holds
// has bits `first` and `second` set. From the high bits of one product, the best mixed.
struct FilterProbe {
    std::uint32_t word;
    std::uint32_t first;
    std::uint32_t second;
};
template <std::uint32_t kBits>
constexpr FilterProbe ProbeOf(std::uint64_t key) {
    const std::uint64_t x = key * 0x9E3779B97F4A7C15u;
    return {static_cast<std::uint32_t>(x >> (64 - kBits)), static_cast<std::uint32_t>(x >> 43 & 63),
            static_cast<std::uint32_t>(x >> 37 & 63)};
}
// The bits that a key sets.
constexpr std::uint64_t HeldBits(const FilterProbe& probe) {
    return std::uint64_t{1} << probe.first | std::uint64_t{1} << probe.second;
}

// The arrays of one direction's word data, declared below for each direction as an
// instance of this pattern:
//   kChars: the records of the characters, indexed by their number (CharIndex in GB2312,
//     then kOtherChar; in Big5, the number that kDense gives).
//   kSlots: kSlotCount slots (the first kWindow empty), then kWindow - 1 empty ones for
//     the windows that begin at the last slots.
//   kPhraseBits: bit (slot & 63) of word (slot >> 6) set for each slot whose word has a
//     phrase form; kPhraseRank[w]: how many such slots lie before word w. The form of the
//     word of the i-th such slot (i from 0, in the slots' order), as many pairs of the other
//     code set as it has characters, begins at kPhraseForms[kPhraseFormStart[i]].
//   kPairCells: the run filter's table of pairs; kPairRows and kPairColumns, by the
//     characters' numbers (as kChars), their rows' first bits and their columns' offsets.
//   kFilter: the run filter of threes, 2^kFilterBits words (the word set's).
//   kDataBytes: the size in bytes of all of that direction's arrays.
// A direction's word set, for the converter and the tests: its arrays as constants.
#define PHRASEDATA_WORD_ARRAYS                     \
    extern const std::uint64_t kChars[];           \
    extern const std::uint64_t kSlots[];           \
    extern const std::uint32_t kSlotCount;         \
    extern const std::uint64_t kPhraseBits[];      \
    extern const std::uint32_t kPhraseRank[];      \
    extern const std::uint32_t kPhraseFormStart[]; \
    extern const std::uint16_t kPhraseForms[];     \
    extern const std::uint16_t kPairCells[];       \
    extern const std::uint32_t kPairRows[];        \
    extern const std::uint16_t kPairColumns[];     \
    extern const std::uint64_t kFilter[];          \
    extern const std::uint32_t kDataBytes;

// GB2312 to Big5: characters are GB2312 hanzi; forms are Big5 pairs.
PHRASEDATA_WORD_ARRAYS
// The form of each GB2312 symbol, rows A1..AF, indexed by SymbolIndex: the Big5 pair of
// the same character where Big5 has it, else the character tables' pair; 0x2020 none.
inline constexpr int kSymbolCount = 15 * 94;
constexpr int SymbolIndex(std::uint8_t lead, std::uint8_t trail) {
    return (lead - 0xA1) * 94 + (trail - 0xA1);
}
extern const std::uint16_t kSymbolForms[];

// Big5 to GB2312: characters are Big5 hanzi (A440..C67E, C940..F9D5), numbered by their
// cell, CellIndex, in the rows A4..F9 of 157 cells; forms are GB2312 pairs. The characters
// of the words have numbers of their own, 0..kWordChars - 1 (kDense, by CellIndex), and
// every other character the number kWordChars, whose record has no word.
namespace big5 {
inline constexpr int kCellCount = 86 * 157;
constexpr int CellIndex(std::uint8_t lead, std::uint8_t trail) {
    return (lead - 0xA4) * 157 + (trail <= 0x7E ? trail - 0x40 : trail - 0xA1 + 63);
}
PHRASEDATA_WORD_ARRAYS
extern const std::uint16_t kDense[];      // kCellCount numbers
extern const std::uint16_t kPairForms[];  // kCellCount GB2312 pairs, 0x2020 none
extern const std::uint32_t kWordChars;
}  // namespace big5

#undef PHRASEDATA_WORD_ARRAYS

// The arrays of a direction as constants, for code written once for both.
struct GBWordSet {
    static constexpr const std::uint64_t* kChars = phrasedata::kChars;
    static constexpr const std::uint64_t* kSlots = phrasedata::kSlots;
    static constexpr const std::uint64_t* kPhraseBits = phrasedata::kPhraseBits;
    static constexpr const std::uint32_t* kPhraseRank = phrasedata::kPhraseRank;
    static constexpr const std::uint32_t* kPhraseFormStart = phrasedata::kPhraseFormStart;
    static constexpr const std::uint16_t* kPhraseForms = phrasedata::kPhraseForms;
    static constexpr const std::uint16_t* kPairCells = phrasedata::kPairCells;
    static constexpr const std::uint32_t* kPairRows = phrasedata::kPairRows;
    static constexpr const std::uint16_t* kPairColumns = phrasedata::kPairColumns;
    static constexpr const std::uint64_t* kFilter = phrasedata::kFilter;
    static constexpr std::uint32_t kFilterBits = 14;
    static std::uint32_t SlotCount() { return phrasedata::kSlotCount; }
    static std::uint32_t DataBytes() { return phrasedata::kDataBytes; }
};
struct Big5WordSet {
    static constexpr const std::uint64_t* kChars = big5::kChars;
    static constexpr const std::uint64_t* kSlots = big5::kSlots;
    static constexpr const std::uint64_t* kPhraseBits = big5::kPhraseBits;
    static constexpr const std::uint32_t* kPhraseRank = big5::kPhraseRank;
    static constexpr const std::uint32_t* kPhraseFormStart = big5::kPhraseFormStart;
    static constexpr const std::uint16_t* kPhraseForms = big5::kPhraseForms;
    static constexpr const std::uint16_t* kPairCells = big5::kPairCells;
    static constexpr const std::uint32_t* kPairRows = big5::kPairRows;
    static constexpr const std::uint16_t* kPairColumns = big5::kPairColumns;
    static constexpr const std::uint64_t* kFilter = big5::kFilter;
    static constexpr std::uint32_t kFilterBits = 10;
    static std::uint32_t SlotCount() { return big5::kSlotCount; }
    static std::uint32_t DataBytes() { return big5::kDataBytes; }
};

}  // namespace phrasedata
