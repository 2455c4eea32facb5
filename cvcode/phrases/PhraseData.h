// The phrase converter's word data: constant arrays that the build makes from words.txt
// (BuildPhraseData), in read-only memory from load time; safe to read from any thread.
// Characters are GB2312 hanzi, numbered by their pair: (lead - 0xB0) * 94 + (trail - 0xA1),
// 0..6767 for the rows B0..F7. Forms are Big5 pairs, lead byte high; 0x2020 marks none.
//
// The words form a trie. The first level is dense, one entry a character; the words that go
// on from it are the nodes of the deeper levels, the children of each node stored together
// and sorted by character, so that the children of node k (or of character c) are the
// nodes [first child of k, first child of k + 1).
#pragma once

#include <cstdint>

namespace phrasedata {

inline constexpr int kCharCount = 72 * 94;        // the rows B0..F7 of 94 cells
inline constexpr std::uint16_t kNoWord = 0xFFFF;  // the cost of a prefix that is no word

constexpr int CharIndex(std::uint8_t lead, std::uint8_t trail) { return (lead - 0xB0) * 94 + (trail - 0xA1); }

struct CharEntry {
    std::uint16_t form;        // Big5 pair of the character alone
    std::uint16_t cost;        // its cost as a word of one character
    std::uint32_t firstChild;  // its first node at the second level
};

struct Node {
    std::uint32_t firstChild;  // its first child at the next level
    std::uint16_t cost;        // the word's cost, or kNoWord
    std::uint16_t phrase;      // 1-based index of its form in the phrase forms; 0: its characters'
};

// kCharCount + 1 entries; the last one only closes the children of the last character.
extern const CharEntry kChars[];
// kNodeCount + 1 nodes and kNodeCount characters; the last node closes the children.
extern const Node kNodes[];
extern const std::uint16_t kNodeChars[];
extern const std::uint32_t kNodeCount;
// The form of phrase p (1-based), as many Big5 pairs as its word has characters, begins at
// kPhraseForms[kPhraseFormStart[p - 1]].
extern const std::uint32_t kPhraseFormStart[];
extern const std::uint16_t kPhraseForms[];
extern const std::uint32_t kPhraseCount;
// The size in bytes of all the arrays above.
extern const std::uint32_t kDataBytes;

}  // namespace phrasedata
