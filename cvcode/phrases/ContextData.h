// The phrase converter's context model: constant arrays that the build makes from
// context.txt (BuildContextData; tools/gen_context.py learns the file from Traditional
// text), in read-only memory from load time; safe to read from any thread. Characters are
// GB2312 hanzi numbered by phrasedata::CharIndex; forms are Big5 pairs, lead byte high.
//
// A character of several candidates has a record: its forms (the first is its form without
// context) and their weights, in eighths of a bit. Each neighbour seen often enough beside
// it, on its left or its right, as a word of its own or as part of a longer word, has four
// weights more, one a form, in a hash table: the form of highest total weight is the
// character's in that place.
#pragma once

#include "PhraseData.h"

#include <cstdint>

namespace contextdata {

inline constexpr int kForms = 4;
// The neighbour beyond either end of a run of hanzi (after the numbers of the characters,
// phrasedata::kOtherChar the last).
inline constexpr std::uint32_t kEdge = phrasedata::kOtherChar + 1;
// The classes that a GB2312 hanzi that the model does not hold as a neighbour weighs as: a
// character of transliterated names (kNameChar in kCharModel), any other.
inline constexpr std::uint32_t kNamesClass = kEdge + 1;
inline constexpr std::uint32_t kOtherClass = kEdge + 2;

struct Candidates {
    std::uint16_t forms[kForms];  // Big5 pairs; 0 past the last
    std::int8_t weights[kForms];
};

// For each character, by CharIndex (and kOtherChar): 0, or 1 + the index of its record in kCandidates (at
// most 255), with kLeftEdgeChooses (kRightEdgeChooses) where its neighbour ^ on the left
// (right) chooses another form (see ChoosesAnother), and kNameChar for a character of
// transliterated names.
inline constexpr std::uint16_t kLeftEdgeChooses = 0x100;
inline constexpr std::uint16_t kRightEdgeChooses = 0x200;
inline constexpr std::uint16_t kNameChar = 0x400;
constexpr std::uint32_t ModelOf(std::uint16_t entry) { return entry & 0xFF; }
extern const std::uint16_t kCharModel[];
extern const Candidates kCandidates[];
extern const std::uint32_t kCandidateCount;

// The key of a neighbour: the character's record number (1 + its index), the side, whether
// the neighbour is part of a longer word (never so for kEdge), the neighbour (a CharIndex or
// kEdge). Never 0, the key of an empty slot.
constexpr std::uint32_t NeighbourKey(std::uint32_t model, bool right, bool inWord, std::uint32_t neighbour) {
    return model << 15 | static_cast<std::uint32_t>(inWord) << 14 | static_cast<std::uint32_t>(right) << 13 |
           neighbour;
}
// The hash table: 2^kNeighbourBits slots, each the key in bits 0..31 and the four weights,
// one a byte (signed), in bits 32..63, the first form's lowest. A key is at its home or in
// a slot after it (wrapping round), before the next empty slot.
constexpr std::uint32_t NeighbourHome(std::uint32_t key, std::uint32_t bits) {
    return (key * 0x9E3779B1u) >> (32 - bits);
}
extern const std::uint64_t kNeighbours[];
extern const std::uint32_t kNeighbourBits;

// Whether a neighbour's weights (one a form, as in kNeighbours) lean to a form other than
// the first at all, or past the character's own lead (its Candidates' weights). Two
// neighbours that do neither, alone or together, choose the first form; so the converter
// looks at the model only where a run holds a pair of characters of which one is such a
// neighbour of the other (the word data flags those pairs, tools/gen_phrases.py), or a
// character of kLeftEdgeChooses or kRightEdgeChooses at that edge.
constexpr bool ChoosesAnother(const std::int8_t* own, std::uint32_t weights, int forms) {
    const auto at = [weights](int i) {
        return static_cast<int>(static_cast<std::int8_t>(weights >> (8 * i)));
    };
    for (int i = 1; i < forms; ++i) {
        const int lean = at(i) - at(0);
        if (lean > 0 || lean + own[i] - own[0] > 0) return true;
    }
    return false;
}

// The size in bytes of all the arrays above.
extern const std::uint32_t kContextBytes;

}  // namespace contextdata
