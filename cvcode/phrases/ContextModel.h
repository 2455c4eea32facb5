// Reading the phrase converter's context model (ContextData.h): the form that a
// character of several candidates takes between two neighbours. Reads constant data only;
// safe from any thread.
#pragma once

#include "ContextData.h"

#include <cstdint>

namespace contextdata {

// A neighbour of a character: a CharIndex or kEdge, and whether it is part of a longer word.
struct Neighbour {
    std::uint32_t c;
    bool inWord;
};

// The four weights of `neighbour` on the given side of the character of record `model`,
// one a byte (the first form's lowest), into `weights` where the model holds them; whether
// it does.
inline bool FindNeighbour(std::uint32_t model, bool right, Neighbour neighbour, std::uint32_t& weights) {
    const std::uint32_t key = NeighbourKey(model, right, neighbour.inWord, neighbour.c);
    const std::uint32_t mask = (1u << kNeighbourBits) - 1;
    for (std::uint32_t at = NeighbourHome(key, kNeighbourBits);; at = (at + 1) & mask) {
        const std::uint64_t slot = kNeighbours[at];
        if (slot == 0) return false;
        if (static_cast<std::uint32_t>(slot) == key) {
            weights = static_cast<std::uint32_t>(slot >> 32);
            return true;
        }
    }
}

// The weights of `neighbour` as FindNeighbour finds them, or where the model does not hold a
// GB2312 hanzi by itself, those of its class (kNamesClass, kOtherClass).
inline bool FindWeights(std::uint32_t model, bool right, Neighbour neighbour, std::uint32_t& weights) {
    if (FindNeighbour(model, right, neighbour, weights)) return true;
    if (neighbour.c >= phrasedata::kOtherChar) return false;  // an edge, or a hanzi of GBK
    const std::uint32_t ofClass = (kCharModel[neighbour.c] & kNameChar) != 0 ? kNamesClass : kOtherClass;
    return FindNeighbour(model, right, Neighbour{ofClass, neighbour.inWord}, weights);
}

// The form of the character of record `model` (1 + its index in kCandidates) between
// `left` and `right`: the candidate of the highest weight, its own
// and its neighbours'; the first candidate where the model knows neither neighbour, and on
// a tie.
inline std::uint16_t ChooseForm(std::uint32_t model, Neighbour left, Neighbour right) {
    const Candidates& candidates = kCandidates[model - 1];
    std::uint32_t leftWeights = 0, rightWeights = 0;
    const bool seenLeft = FindWeights(model, false, left, leftWeights);
    const bool seenRight = FindWeights(model, true, right, rightWeights);
    if (!seenLeft && !seenRight) return candidates.forms[0];
    int best = 0;
    int bestScore = 0;
    for (int i = 0; i < kForms && candidates.forms[i] != 0; ++i) {
        const int score = candidates.weights[i] + static_cast<std::int8_t>(leftWeights >> (8 * i)) +
                          static_cast<std::int8_t>(rightWeights >> (8 * i));
        if (i == 0 || score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return candidates.forms[best];
}

}  // namespace contextdata
