// What makes a code pair in each code set, described once for the reference scan, every
// path of the fast scan, the resync rule and the phrase converter: a lead byte in one range,
// then a trail byte in one of at most two ranges. A lead byte without a valid trail is one
// byte by itself, and the scan tries the byte after it afresh.
//
//   GB2312  lead A1..F7  trail A1..FE
//   Big5    lead A1..FE  trail 40..7E, A1..FE
//   CP936   lead 81..FE  trail 40..7E, 80..FE   (GBK; the single byte 80 is no character here)
//   CP950   lead 81..FE  trail 40..7E, A1..FE   (lead 81..A0: the user-defined area)
//
// Constant expressions only; use them anywhere.
#pragma once

#include "CodeSet.h"

#include <cstdint>

namespace cvscan {

// The bytes first..last; empty when first > last.
struct ByteRange {
    std::uint8_t first;
    std::uint8_t last;

    constexpr bool Holds(std::uint8_t b) const { return b >= first && b <= last; }
    constexpr bool Empty() const { return first > last; }
};

struct PairRules {
    ByteRange lead;
    ByteRange lowTrail;   // 40..7E, or empty
    ByteRange highTrail;  // up to FE

    constexpr bool IsLead(std::uint8_t b) const { return lead.Holds(b); }
    constexpr bool IsTrail(std::uint8_t b) const { return lowTrail.Holds(b) || highTrail.Holds(b); }
    constexpr bool IsPair(std::uint8_t a, std::uint8_t b) const { return IsLead(a) && IsTrail(b); }
    // A byte that can neither begin nor end a pair: the scan begins afresh after it whatever
    // came before, so that a text cut after it converts, part by part, as a whole.
    constexpr bool IsResync(std::uint8_t b) const { return !IsLead(b) && !IsTrail(b); }
};

inline constexpr ByteRange kNoBytes{0xFF, 0x00};
inline constexpr ByteRange kLowTrails{0x40, 0x7E};

constexpr PairRules RulesOf(CodeSet set) {
    switch (set) {
        case CodeSet::GB2312:
            return {{0xA1, 0xF7}, kNoBytes, {0xA1, 0xFE}};
        case CodeSet::Big5:
            return {{0xA1, 0xFE}, kLowTrails, {0xA1, 0xFE}};
        case CodeSet::CP936:
            return {{0x81, 0xFE}, kLowTrails, {0x80, 0xFE}};
        case CodeSet::CP950:
            return {{0x81, 0xFE}, kLowTrails, {0xA1, 0xFE}};
    }
    return {kNoBytes, kNoBytes, kNoBytes};
}

constexpr bool IsResyncByte(CodeSet set, std::uint8_t b) { return RulesOf(set).IsResync(b); }

// The lead bytes of GB2312's hanzi (rows B0..F7); the rows before them hold symbols.
inline constexpr ByteRange kGB2312HanziLeads{0xB0, 0xF7};

// The grids of the two tables, and TCvCode's own tests and offsets on them.

// A GB2312 pair: lead 0xA1..0xF7, trail 0xA1..0xFE.
constexpr bool IsGBPair(std::uint8_t lead, std::uint8_t trail) {
    return RulesOf(CodeSet::GB2312).IsPair(lead, trail);
}
// The pair's index in GBOrder, with no range test: -15295..8930 over all byte values.
constexpr std::int32_t GBPairOffset(std::uint8_t lead, std::uint8_t trail) {
    return (lead - 0xA1) * 94 + (trail - 0xA1);
}
// TCvCode's Big5 test: lead 0xA1 or above (0xFF included, which lies past the table, so the
// scan copies it), trail 0x40..0x7E or 0xA1..0xFE.
constexpr bool IsBIG5Pair(std::uint8_t lead, std::uint8_t trail) {
    return lead >= 0xA1 && RulesOf(CodeSet::Big5).IsTrail(trail);
}
// The pair's index in BIG5Order; -1 for a trail byte in neither range. No range test on
// the lead byte: -25277..14914 over all byte values.
constexpr std::int32_t BIG5PairOffset(std::uint8_t lead, std::uint8_t trail) {
    if (kLowTrails.Holds(trail)) return (lead - 0xA1) * 157 + (trail - 0x40);
    if (trail >= 0xA1 && trail <= 0xFE) return (lead - 0xA1) * 157 + 63 + (trail - 0xA1);
    return -1;
}

}  // namespace cvscan
