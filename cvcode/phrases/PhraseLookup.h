// Reading the phrase converter's word data (PhraseData.h): a character among the children
// of a node, and the phrase form of a word. Reads constant data only; safe from any thread.
#pragma once

#include "PhraseData.h"

#include <bit>
#include <cstdint>

// The SSE2 steps are built wherever the compiler targets SSE2; CVSCAN_PORTABLE builds the
// converter as a machine without SSE2 does, the portable steps alone.
#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
#define PHRASES_SSE2 1
#include <emmintrin.h>
#else
#define PHRASES_SSE2 0
#endif

namespace phrasedata {
// The steps of each build in a namespace of their own, so that a program may hold both (the
// tests' plain twin) without one inline definition standing for the other.
#if PHRASES_SSE2
inline namespace sse2 {
#else
inline namespace portable {
#endif

// The slot of character c among the children `table` of the word set Set (GBWordSet,
// Big5WordSet), or 0 (an empty slot: no word, no children) where it is none of them: the
// kWindow slots from c's home compared with c and the table's tag at once, without a
// branch.
template <class Set = GBWordSet>
inline std::uint32_t FindChild(std::uint64_t table, std::uint32_t c) {
    const std::uint64_t* slots = Set::kSlots;
    const std::uint32_t home = TableBase(table) + TableHome(table, c);
    const std::uint32_t key = TableKey(table, c);
    std::uint32_t found = 0;
#if PHRASES_SSE2
    static_assert(kWindow == 4);
    // The low halves of the four slots side by side, their low 15 bits against the key.
    const auto* at = reinterpret_cast<const __m128*>(slots + home);
    const __m128 lows =
        _mm_shuffle_ps(_mm_loadu_ps(reinterpret_cast<const float*>(at)),
                       _mm_loadu_ps(reinterpret_cast<const float*>(at + 1)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i keys = _mm_and_si128(_mm_castps_si128(lows), _mm_set1_epi32(0x7FFF));
    found = static_cast<std::uint32_t>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(keys, _mm_set1_epi32(static_cast<int>(key))))));
#else
    for (std::uint32_t i = 0; i < kWindow; ++i)
        found |= static_cast<std::uint32_t>((slots[home + i] & 0x7FFF) == key) << i;
#endif
    // "Not found" by a mask, not by a condition, which the compiler makes a branch: one that
    // goes wrong on every other pair and costs the pass over the pairs its overlap.
    const auto lane = static_cast<std::uint32_t>(std::countr_zero(found | (1u << kWindow)));
    const std::uint32_t none = 0u - static_cast<std::uint32_t>(found == 0);
    return (home + lane) & ~none;
}

// The form of the phrase of the word of `slot` of the word set Set, which has one: its rank
// among the slots with a phrase form, from the count before its word of kPhraseBits and the
// bits below it there, without a search.
template <class Set = GBWordSet>
inline const std::uint16_t* PhraseForm(std::uint32_t slot) {
    const std::uint64_t below = Set::kPhraseBits[slot >> 6] & ((std::uint64_t{1} << (slot & 63)) - 1);
    const auto rank = Set::kPhraseRank[slot >> 6] + static_cast<std::uint32_t>(std::popcount(below));
    return Set::kPhraseForms + Set::kPhraseFormStart[rank];
}

}  // namespace sse2 or portable
}  // namespace phrasedata
