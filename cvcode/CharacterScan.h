// The character-table scan step by step, as its rules state it: the reference scan of every
// code set, and the same scan over a stretch of a text that a caller takes apart, up to
// where the caller takes over (the phrase converter hands it everything outside its runs of
// hanzi, so that its bytes and findings there are the table scan's). Bytes are code-page
// bytes, converted in place; reads nothing but the buffer and the constant tables, so it may
// be called from any thread.
#pragma once

#include "CodeSetRules.h"
#include "Cvcode.h"
#include "Findings.h"
#include "PairTables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
#include <emmintrin.h>
#endif

namespace cvscan {
namespace detail {

// The table word of a pair that the rules of `kSet` accept: high byte first, 0x2020 for a
// pair without counterpart. A pair of the tables' grid takes the table's word, any other
// pair of a code page its pair table's entry.
template <CodeSet kSet>
std::uint16_t PairWord(std::uint8_t lead, std::uint8_t trail) {
    if constexpr (DirectionOf(kSet) == Direction::GBtoBIG5) {
        if (IsGBPair(lead, trail)) return GBOrder[GBPairOffset(lead, trail)];
    } else if (RulesOf(CodeSet::Big5).IsPair(lead, trail)) {
        return BIG5Order[BIG5PairOffset(lead, trail)];
    }
    const std::uint16_t entry = PairTable(kSet)[lead | trail << 8];
    return static_cast<std::uint16_t>(entry << 8 | entry >> 8);
}

// The first byte from pos on, before `limit`, that is 0x80 or above, or `limit`: a byte below
// it begins no pair of any code set and counts as nothing, and a byte after it may only end
// a pair that such a byte begins.
inline std::size_t SkipSingleBytes(const std::uint8_t* s, std::size_t pos, std::size_t limit) {
#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
    for (; pos + 16 <= limit; pos += 16) {
        const auto high = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pos))));
        if (high != 0) return pos + static_cast<std::size_t>(__builtin_ctz(high));
    }
#endif
    for (; pos + 8 <= limit; pos += 8) {
        std::uint64_t w;
        std::memcpy(&w, s + pos, 8);
        if ((w & 0x8080808080808080u) != 0) break;
    }
    while (pos < limit && s[pos] < 0x80) ++pos;
    return pos;
}

}  // namespace detail

// Never stops the scan.
struct NoStop {
    constexpr bool operator()(std::uint8_t, std::uint8_t) const { return false; }
};

// The tables' word of each pair of `kSet` (detail::PairWord): what the scan writes, unless
// a caller gives words of its own (the phrase converter's forms of every character).
template <CodeSet kSet>
struct TableWords {
    std::uint16_t operator()(std::uint8_t lead, std::uint8_t trail) const {
        return detail::PairWord<kSet>(lead, trail);
    }
};

// Converts s[pos..n) in place by the character-table scan of `kSet`, greedily from the left
// from a position where the scan stands (pos: a step begins there), and returns where it
// stopped:
//   - before the first code pair (lead, trail) for which stop(lead, trail) holds, left
//     unchanged for the caller; the result r then has r + 1 < n;
//   - at n, with `final` (the buffer ends the text: the last byte's partner is the
//     terminating zero) or where the last step ended on the last byte;
//   - at n - 1 without `final` when the scan reaches the last byte alone: its partner is in
//     the next piece, which must begin with it.
// Each step: a pair that the rules accept becomes its table word (0x2020: without
// counterpart, two spaces; `words` gives it, the tables' by default), or is copied unchanged
// when the code page gives it no character;
// any other byte is copied, and the next byte is tried as a lead byte. With `findings`,
// every step is counted there, at its offset in the buffer: a pair converted, a pair without
// counterpart, a pair copied unchanged, or a single byte of 0x80 or above copied.
template <CodeSet kSet, class Stop = NoStop, class Words = TableWords<kSet>>
std::size_t ConvertStretch(std::uint8_t* s, std::size_t pos, std::size_t n, bool final,
                           cvconvert::Findings* findings, Stop stop = {}, Words words = {}) {
    static constexpr PairRules kRules = RulesOf(kSet);
    const std::size_t limit = final ? n : n - (n > 0);
    while (pos < n) {
        if (s[pos] < 0x80) {
            pos = detail::SkipSingleBytes(s, pos, limit);
            if (pos == limit) break;
        }
        if (pos + 1 == n && !final) break;  // the partner is in the next piece
        const std::uint8_t lead = s[pos];
        const std::uint8_t trail = pos + 1 < n ? s[pos + 1] : 0x00;
        if (kRules.IsPair(lead, trail)) {
            if (stop(lead, trail)) break;
            if (detail::IsPassedPair(kSet, static_cast<std::uint16_t>(lead | trail << 8))) {
                if (findings != nullptr) findings->AddPassedPair(pos, lead, trail);
            } else {
                const std::uint16_t word = words(lead, trail);
                if (findings != nullptr) {
                    if (word == 0x2020)
                        findings->AddBlank(pos, lead, trail);
                    else
                        findings->AddConverted(1);
                }
                s[pos] = static_cast<std::uint8_t>(word >> 8);
                s[pos + 1] = static_cast<std::uint8_t>(word & 0xFF);
            }
            pos += 2;
            continue;
        }
        if (findings != nullptr) findings->AddPassed(pos, lead, trail);  // lead is 0x80 or above
        pos += 1;  // copied unchanged: in place, nothing to write
    }
    return pos;
}

}  // namespace cvscan
