// The text of each code set as units: a character (its code point and bytes), bytes that
// are no character (copied unchanged), or the start of a unit whose end is in the next
// piece; and each character written in a code set. Bytes below 0x80 are single characters
// in every code set: the callers copy them before they ask for a unit. Constant data only;
// safe from any thread.
#pragma once

#include "CodeSetRules.h"
#include "CodeTables.h"
#include "Transcoder.h"

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
#include <emmintrin.h>
#endif

namespace cvconvert::transcode {

enum class UnitKind : std::uint8_t { Char, Invalid, More };

struct Unit {
    UnitKind kind;
    std::uint8_t length;  // its bytes; for More none yet
    std::uint32_t cp;     // for a character
};

constexpr bool IsLegacy(TextCode code) { return code != TextCode::Utf8; }

// The pair rules of a legacy code set (CodeSetRules.h).
constexpr cvscan::PairRules LegacyRules(TextCode code) {
    switch (code) {
        case TextCode::Gb2312:
            return cvscan::RulesOf(cvscan::CodeSet::GB2312);
        case TextCode::Gbk:
            return cvscan::RulesOf(cvscan::CodeSet::CP936);
        case TextCode::Big5:
            return cvscan::RulesOf(cvscan::CodeSet::Big5);
        default:
            return cvscan::RulesOf(cvscan::CodeSet::CP950);
    }
}

constexpr bool IsGBFamily(TextCode code) { return code == TextCode::Gb2312 || code == TextCode::Gbk; }

// The unit at s[pos], a byte of 0x80 or above, of a text of n bytes (`final`: it ends there).
//   UTF-8: a lead byte and its continuation bytes make a character unless the form is
//   overlong, a surrogate or above U+10FFFF (then the whole form is one invalid unit); a
//   lead cut short by a byte that continues nothing is one invalid unit of what it has; a
//   continuation byte or F8..FF alone is one invalid byte.
//   Code pages: a pair by the code set's rules (CodeSetRules.h) is a character, or one
//   invalid unit of two bytes where it stands for none (in GB2312, a pair that is not
//   GB2312's); a byte that begins no pair is one invalid byte, and the next is tried afresh.
template <TextCode kCode>
inline Unit UnitAt(const std::uint8_t* s, std::size_t pos, std::size_t n, bool final) {
    const std::uint8_t b = s[pos];
    if constexpr (kCode == TextCode::Utf8) {
        const unsigned need = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : b < 0xF8 ? 3 : 0;
        if (need == 0) return {UnitKind::Invalid, 1, 0};
        unsigned k = 0;
        while (k < need && pos + 1 + k < n && (s[pos + 1 + k] & 0xC0) == 0x80) ++k;
        if (k < need) {
            if (pos + 1 + k == n && !final) return {UnitKind::More, 0, 0};
            return {UnitKind::Invalid, static_cast<std::uint8_t>(1 + k), 0};
        }
        static constexpr std::uint32_t kLeadMask[4] = {0, 0x1F, 0x0F, 0x07};
        static constexpr std::uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
        std::uint32_t cp = b & kLeadMask[need];
        for (unsigned i = 1; i <= need; ++i) cp = cp << 6 | (s[pos + i] & 0x3F);
        const auto length = static_cast<std::uint8_t>(1 + need);
        if (cp < kLeast[need] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return {UnitKind::Invalid, length, 0};
        return {UnitKind::Char, length, cp};
    } else {
        static constexpr cvscan::PairRules kRules = LegacyRules(kCode);
        // A last byte waits for the next piece even when it begins no pair: its finding
        // holds the byte after it.
        if (pos + 1 == n) return final ? Unit{UnitKind::Invalid, 1, 0} : Unit{UnitKind::More, 0, 0};
        if (!kRules.IsLead(b)) return {UnitKind::Invalid, 1, 0};
        const std::uint8_t trail = s[pos + 1];
        if (!kRules.IsTrail(trail)) return {UnitKind::Invalid, 1, 0};
        const std::size_t i = PairIndex(b, trail);
        const std::uint32_t cp = IsGBFamily(kCode) ? kCp936Chars[i] : kCp950Chars[i];
        const bool held = cp != 0 && (kCode != TextCode::Gb2312 || ((kGB2312Pairs[i >> 6] >> (i & 63)) & 1));
        return {held ? UnitKind::Char : UnitKind::Invalid, 2, cp};
    }
}

// Whether s[pos..pos + 3) has the form of a character of three bytes of UTF-8 (a lead byte
// E0..EF and two continuation bytes), the common case of CJK text, and the code point it
// spells in cp. The form may still be overlong or a surrogate, which no table of hanzi
// holds and UnitAt finds invalid.
inline bool ThreeByteFormAt(const std::uint8_t* s, std::size_t pos, std::uint32_t& cp) {
    const std::uint8_t b = s[pos], c1 = s[pos + 1], c2 = s[pos + 2];
    if (((b & 0xF0u) | (c1 & 0xC0u) << 8 | (c2 & 0xC0u) << 16) != (0xE0u | 0x80u << 8 | 0x80u << 16))
        return false;
    cp = (b & 0x0Fu) << 12 | (c1 & 0x3Fu) << 6 | (c2 & 0x3Fu);
    return true;
}

#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
// 32 bytes of UTF-8 at once: whether they hold nothing but bytes below 0x80 and characters
// of three bytes (a lead byte E0..EF and two continuation bytes; overlong forms and
// surrogates among them, which no table of hanzi holds), and then the lead bytes of the
// characters whole in the block (bit i: the byte s[i]) and how far it goes: 32 bytes, or 30
// or 31 up to a character that its end cuts. The caller has 36 bytes at s, for a four-byte
// load at each lead. x86 only: its loads are little-endian.
struct Utf8Block {
    std::uint64_t leads;
    unsigned length;
};
inline bool ReadUtf8Block(const std::uint8_t* s, Utf8Block& block) {
    const __m128i leadMask = _mm_set1_epi8(static_cast<char>(0xF0)),
                  leadBits = _mm_set1_epi8(static_cast<char>(0xE0));
    const __m128i contMask = _mm_set1_epi8(static_cast<char>(0xC0)),
                  contBits = _mm_set1_epi8(static_cast<char>(0x80));
    std::uint64_t high = 0, lead = 0, cont = 0;
    for (int half = 0; half < 2; ++half) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * half));
        const int shift = 16 * half;
        high |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(v))} << shift;
        lead |= std::uint64_t{static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, leadMask), leadBits)))}
                << shift;
        cont |= std::uint64_t{static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, contMask), contBits)))}
                << shift;
    }
    if (((lead << 1 | lead << 2) & 0xFFFFFFFFu) != cont || (lead | cont) != high) return false;
    block.length = lead & 0x40000000u ? 30 : lead & 0x80000000u ? 31 : 32;
    block.leads = lead & ((std::uint64_t{1} << block.length) - 1);
    return true;
}

// The code point of the character of three bytes whose bytes are the low three of w (the
// first lowest).
constexpr std::uint32_t CodePointOf3(std::uint32_t w) {
    return (w & 0x0Fu) << 12 | (w >> 2 & 0xFC0u) | (w >> 16 & 0x3Fu);
}
#endif

// Writes the character cp in kCode at out and returns its length; 0 when kCode cannot
// hold it (nothing written).
template <TextCode kCode>
inline std::size_t Put(std::uint32_t cp, std::uint8_t* out, const Encoders& encoders) {
    if (cp < 0x80) {
        out[0] = static_cast<std::uint8_t>(cp);
        return 1;
    }
    if constexpr (kCode == TextCode::Utf8) {
        if (cp < 0x800) {
            out[0] = static_cast<std::uint8_t>(0xC0 | cp >> 6);
            out[1] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            return 2;
        }
        if (cp < 0x10000) {
            out[0] = static_cast<std::uint8_t>(0xE0 | cp >> 12);
            out[1] = static_cast<std::uint8_t>(0x80 | (cp >> 6 & 0x3F));
            out[2] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
            return 3;
        }
        out[0] = static_cast<std::uint8_t>(0xF0 | cp >> 18);
        out[1] = static_cast<std::uint8_t>(0x80 | (cp >> 12 & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (cp >> 6 & 0x3F));
        out[3] = static_cast<std::uint8_t>(0x80 | (cp & 0x3F));
        return 4;
    } else {
        if (cp > 0xFFFF) return 0;
        const std::uint16_t pair = IsGBFamily(kCode) ? encoders.cp936[cp] : encoders.cp950[cp];
        if (pair == 0 || (kCode == TextCode::Gb2312 && !IsGB2312Pair(pair))) return 0;
        out[0] = static_cast<std::uint8_t>(pair >> 8);
        out[1] = static_cast<std::uint8_t>(pair);
        return 2;
    }
}

// Whether a character's source bytes in kFrom are its bytes in kTo as well, so that a
// character that keeps its form is copied as it was (a character of two pairs keeps the
// one it came with).
template <TextCode kFrom, TextCode kTo>
inline bool KeepsBytes(const std::uint8_t* source) {
    if constexpr (kFrom == kTo) {
        return true;
    } else if constexpr (IsLegacy(kFrom) && IsLegacy(kTo) && IsGBFamily(kFrom) == IsGBFamily(kTo)) {
        if constexpr (kTo == TextCode::Gb2312)
            return IsGB2312Pair(static_cast<std::uint16_t>(source[0] << 8 | source[1]));
        return true;
    } else {
        return false;
    }
}

}  // namespace cvconvert::transcode
