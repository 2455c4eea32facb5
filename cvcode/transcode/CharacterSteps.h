// The conversion of a stretch of text character by character, from kFrom to kTo: bytes
// below 0x80 copied, every other character written in its own form (VariantTables::FormOf)
// or, for one that kTo cannot hold, as two spaces, and bytes that are no character copied
// unchanged. The character transcoder is this over the whole text; the word transcoder
// takes it for what lies between runs of hanzi, and its PutChar for each hanzi. Findings at
// offsets in the input: each character of 0x80 or above written counts converted, one not
// held blank, each invalid unit passed, with their source bytes.
//
// PutChar is the reference: it writes one character step by step. Convert takes fast paths
// beside it: from UTF-8 to UTF-8 blocks of 32 bytes of ASCII and hanzi at once (PutBlocks),
// bytes below 0x80 sixteen at a time, and characters one lookup each in their FastEntry
// (FastForms.h), whose entries are what PutChar writes.
//
// The fast paths store more bytes than they keep (a block of 32, 16 for the bytes below
// 0x80, 4 for a character) and let what follows overwrite the rest; they do so only where
// as many input bytes remain, and the output never runs ahead of the input by more than
// OutputBound's ratio, so every store stays inside the OutputBound(n) bytes of the output.
#pragma once

#include "CharacterScan.h"
#include "TextUnits.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
#include <emmintrin.h>
#endif

namespace cvconvert::transcode {

// What the fast paths write for a character: its output bytes, the first in the lowest byte,
// and their count (2 or 3) in the highest; 0 for a character that takes PutChar (one that
// the output cannot hold, a form of four bytes) or bytes that are no character.
using FastEntry = std::uint32_t;

inline FastEntry PackFast(const std::uint8_t* bytes, std::size_t length) {
    FastEntry e = static_cast<FastEntry>(length) << 24;
    for (std::size_t i = 0; i < length; ++i) e |= static_cast<FastEntry>(bytes[i]) << (8 * i);
    return e;
}

// Writes a FastEntry's bytes at out and returns their end. In UTF-8 it stores four bytes.
template <TextCode kTo>
inline std::uint8_t* PutFast(FastEntry e, std::uint8_t* out) {
    if constexpr (kTo == TextCode::Utf8) {
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, &e, 4);
        } else {
            for (int i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(e >> (8 * i));
        }
        return out + (e >> 24);
    } else {
        out[0] = static_cast<std::uint8_t>(e);
        out[1] = static_cast<std::uint8_t>(e >> 8);
        return out + 2;
    }
}

template <TextCode kFrom, TextCode kTo>
struct CharacterSteps {
    const VariantTables& tables;
    const Encoders& encoders;
    // The FastEntry of each character: by code point for the characters of three bytes of
    // UTF-8, by PairIndex for a code page (FastFormsOf); Convert needs it, PutChar does not.
    const FastEntry* fast;

    // Writes the character of `source` (its bytes in[at..at + length)), whose code point
    // is cp, in the form `form` at out, and returns the end of what it wrote.
    std::uint8_t* PutChar(const std::uint8_t* in, std::size_t at, std::size_t length, std::uint32_t cp,
                          std::uint32_t form, std::uint8_t* out, Findings* findings) const {
        std::size_t written;
        if (form == cp && KeepsBytes<kFrom, kTo>(in + at)) {
            std::memcpy(out, in + at, length);
            written = length;
        } else {
            written = Put<kTo>(form, out, encoders);
        }
        if (written == 0) {
            out[0] = out[1] = 0x20;
            written = 2;
            if (findings != nullptr) findings->AddBlankBytes(at, in + at, length);
        } else if (findings != nullptr) {
            findings->AddConverted(1);
        }
        return out + written;
    }

    // Copies an invalid unit of `length` bytes at in + at.
    static std::uint8_t* PutInvalid(const std::uint8_t* in, std::size_t at, std::size_t length, std::size_t n,
                                    std::uint8_t* out, Findings* findings) {
        std::memcpy(out, in + at, length);
        if (findings != nullptr) {
            if constexpr (IsLegacy(kFrom)) {
                if (length == 1)
                    findings->AddPassed(at, in[at], at + 1 < n ? in[at + 1] : 0);
                else
                    findings->AddPassedPair(at, in[at], in[at + 1]);
            } else {
                findings->AddPassedBytes(at, in + at, length);
            }
        }
        return out + length;
    }

    // Copies the bytes below 0x80 from pos on, before `end`, and returns where they stop.
    static std::size_t CopySingleBytes(const std::uint8_t* in, std::size_t pos, std::size_t end,
                                       std::size_t n, std::uint8_t*& out) {
        std::uint8_t* o = out;
#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)
        for (; pos + 16 <= n; pos += 16, o += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            auto stop = static_cast<unsigned>(_mm_movemask_epi8(v));
            if (end - pos < 16) stop |= ~0u << (end - pos);
            if (stop != 0) {
                const auto k = static_cast<unsigned>(std::countr_zero(stop));
                out = o + k;
                return pos + k;
            }
        }
#endif
        while (pos < end && in[pos] < 0x80) *o++ = in[pos++];
        out = o;
        return pos;
    }

    // Writes the characters of the fast table from pos on, one after the other, up to the
    // first that it does not hold or `end`; returns where it stopped and counts them.
    std::size_t PutFastRun(const std::uint8_t* in, std::size_t pos, std::size_t end, std::size_t n,
                           std::uint8_t*& out, std::uint64_t& count) const {
        std::uint8_t* o = out;
        const FastEntry* const table = fast;  // a local: the stores cannot change it
        const std::size_t start = pos;
        if constexpr (kFrom == TextCode::Utf8) {
            std::uint32_t cp;
            // Four bytes at a time where they are in the buffer, two characters a step.
            for (; pos + 8 <= n && pos + 6 <= end; pos += 6) {
                std::uint64_t w;
                std::memcpy(&w, in + pos, 8);
                if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
                if ((w & 0xC0C0F0C0C0F0u) != 0x8080E08080E0u) break;
                const auto a = static_cast<std::uint32_t>(w), b = static_cast<std::uint32_t>(w >> 24);
                const FastEntry ea = table[(a & 0x0Fu) << 12 | (a >> 2 & 0xFC0u) | (a >> 16 & 0x3Fu)];
                const FastEntry eb = table[(b & 0x0Fu) << 12 | (b >> 2 & 0xFC0u) | (b >> 16 & 0x3Fu)];
                if (ea == 0 || eb == 0) break;
                o = PutFast<kTo>(ea, o);
                o = PutFast<kTo>(eb, o);
            }
            for (; pos + 3 <= end && ThreeByteFormAt(in, pos, cp); pos += 3) {
                const FastEntry e = table[cp];
                if (e == 0) break;
                o = PutFast<kTo>(e, o);
            }
            count += (pos - start) / 3;
        } else {
            static constexpr cvscan::PairRules kRules = LegacyRules(kFrom);
            for (; pos + 2 <= end && kRules.IsLead(in[pos]) && kRules.IsTrail(in[pos + 1]); pos += 2) {
                const FastEntry e = table[PairIndex(in[pos], in[pos + 1])];
                if (e == 0) break;
                o = PutFast<kTo>(e, o);
            }
            count += (pos - start) / 2;
        }
        out = o;
        return pos;
    }

    // From UTF-8 to UTF-8, 32 bytes at a time while each block holds nothing but bytes
    // below 0x80 and characters of three bytes whose forms are of three bytes (a character
    // cut by the block's end waits for the next): the block copied, and each character's
    // form written over its bytes. Returns where it stopped: at `end`, or at a block that
    // holds anything else, which the steps take.
    std::size_t PutBlocks(const std::uint8_t* in, std::size_t pos, std::size_t end, std::size_t n,
                          std::uint8_t*& out, std::uint64_t& count) const {
#if defined(__SSE2__) && !defined(CVSCAN_PORTABLE)  // x86: little-endian loads
        static_assert(kFrom == TextCode::Utf8 && kTo == TextCode::Utf8);
        const FastEntry* const table = fast;
        std::uint8_t* o = out;
        // A character at 29 reads four bytes up to pos + 33.
        while (pos + 32 <= end && pos + 36 <= n) {
            Utf8Block block;
            if (!ReadUtf8Block(in + pos, block)) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos + 16)));
            const unsigned k = block.length;
            std::uint64_t m = block.leads;
            std::uint64_t written = 0;
            for (; m != 0; m &= m - 1, ++written) {
                const auto i = static_cast<unsigned>(std::countr_zero(m));
                std::uint32_t w;
                std::memcpy(&w, in + pos + i, 4);
                const FastEntry e = table[CodePointOf3(w)];
                if (e >> 24 != 3) break;  // none, or a form of another length
                const std::uint32_t put = (e & 0xFFFFFFu) | (w & 0xFF000000u);
                std::memcpy(o + i, &put, 4);
            }
            if (m != 0) break;
            pos += k;
            o += k;
            count += written;
        }
        out = o;
#else
        (void)in, (void)end, (void)n, (void)out, (void)count;
#endif
        return pos;
    }

    // Converts the units from pos, where one begins, up to `end` (<= n; a unit may not
    // begin before it and end after it, but for the last of a piece that is not final),
    // writing at *out; returns where it stopped: `end`, or the start of a unit whose end
    // is in the next piece.
    std::size_t Convert(const std::uint8_t* in, std::size_t pos, std::size_t end, std::size_t n, bool final,
                        std::uint8_t*& out, Findings* findings) const {
        std::uint8_t* o = out;
        std::uint64_t fastCount = 0;
        while (pos < end) {
            if constexpr (kFrom == TextCode::Utf8 && kTo == TextCode::Utf8) {
                pos = PutBlocks(in, pos, end, n, o, fastCount);
                if (pos == end) break;
            }
            if (in[pos] < 0x80) {
                pos = CopySingleBytes(in, pos, end, n, o);
                if (pos == end) break;
            }
            pos = PutFastRun(in, pos, end, n, o, fastCount);
            if (pos == end) break;
            if (in[pos] < 0x80) continue;
            const Unit unit = UnitAt<kFrom>(in, pos, n, final);
            if (unit.kind == UnitKind::More) break;
            if (unit.kind == UnitKind::Invalid)
                o = PutInvalid(in, pos, unit.length, n, o, findings);
            else
                o = PutChar(in, pos, unit.length, unit.cp, tables.FormOf(unit.cp), o, findings);
            pos += unit.length;
        }
        if (findings != nullptr) findings->AddConverted(fastCount);
        out = o;
        return pos;
    }
};

}  // namespace cvconvert::transcode
