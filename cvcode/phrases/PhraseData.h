// The phrase converter's word data: constant arrays that the build makes from words.txt
// (BuildPhraseData), in read-only memory from load time; safe to read from any thread.
// Characters are GB2312 hanzi, numbered by their pair: CharIndex, 0..6767 for the rows
// B0..F7. Forms are Big5 pairs, lead byte high; 0x2020 marks none.
//
// The words form a trie. The first level is dense, one entry a character; the words that go
// on from it are the nodes of the deeper levels, the children of each node stored together
// and sorted by character, so that the children of node k (or of character c) are the
// nodes [first child of k, first child of k + 1). Each thing known of a node is in an
// array of its own, so that what the split reads most (the characters it searches, the
// cost of a word) lies compactly.
#pragma once

#include <cstdint>

namespace phrasedata {

inline constexpr int kCharCount = 72 * 94;  // the rows B0..F7 of 94 cells

constexpr int CharIndex(std::uint8_t lead, std::uint8_t trail) { return (lead - 0xB0) * 94 + (trail - 0xA1); }

// A character with more than kBucketedChildren second characters has its children indexed
// by buckets of 64 characters: those of second character c are among the nodes
// firstChild + kBuckets[buckets + c / 64] .. firstChild + kBuckets[buckets + c / 64 + 1].
inline constexpr std::uint32_t kBucketedChildren = 8;
inline constexpr int kBucketShift = 6;
inline constexpr int kBucketCount = (kCharCount >> kBucketShift) + 1;
inline constexpr std::uint32_t kNoBuckets = 0xFFFFFFFF;

struct CharEntry {
    std::uint32_t firstChild;  // its first node at the second level; the next one's ends its nodes
    std::uint32_t buckets;     // where its buckets begin in kBuckets, or kNoBuckets
};

// A node: bits 0..12 the cost of the word that ends there (kNoWord: the prefix is no word),
// bit 13 set when it has children, bit 14 when the word has a phrase form.
inline constexpr std::uint16_t kNoWord = 0x1FFF;
inline constexpr std::uint16_t kHasChildren = 1u << 13;
inline constexpr std::uint16_t kHasPhrase = 1u << 14;

constexpr std::uint32_t NodeCost(std::uint16_t node) { return node & kNoWord; }

// Each character's Big5 pair on its own and its cost as a word of one character.
extern const std::uint16_t kCharForm[];
extern const std::uint16_t kCharCost[];
// kCharCount + 1 entries, the last one closing the second level of the last character.
extern const CharEntry kChars[];
// kBucketCount + 1 offsets for each character that has buckets.
extern const std::uint16_t kBuckets[];
// kNodeCount nodes, followed by kNodePadding spare ones: their last characters (0xFFFF in
// the spare ones, for reads of a window of that many from any node on), their words (the
// first spare one, no word without children, stands for "not found"), their first children
// (the first spare one closing the children of the last node) and the 1-based phrase form
// of each node whose word has one.
inline constexpr std::uint32_t kNodePadding = 16;
extern const std::uint16_t kNodeChars[];
extern const std::uint16_t kNodes[];
extern const std::uint32_t kNodeFirstChild[];
extern const std::uint16_t kNodePhrase[];
extern const std::uint32_t kNodeCount;
// The form of phrase p (1-based), as many Big5 pairs as its word has characters, begins at
// kPhraseForms[kPhraseFormStart[p - 1]].
extern const std::uint32_t kPhraseFormStart[];
extern const std::uint16_t kPhraseForms[];
extern const std::uint32_t kPhraseCount;
// The size in bytes of all the arrays above.
extern const std::uint32_t kDataBytes;

}  // namespace phrasedata
