// The conversion of a stretch of text character by character, from kFrom to kTo: bytes
// below 0x80 copied, every other character written in its own form (VariantTables::FormOf)
// or, for one that kTo cannot hold, as two spaces, and bytes that are no character copied
// unchanged. The character transcoder is this over the whole text; the word transcoder
// takes it for what lies between runs of hanzi, and its Put for each hanzi. Findings at
// offsets in the input: each character of 0x80 or above written counts converted, one not
// held blank, each invalid unit passed, with their source bytes.
#pragma once

#include "CharacterScan.h"
#include "TextUnits.h"

#include <cstring>

namespace cvconvert::transcode {

template <TextCode kFrom, TextCode kTo>
struct CharacterSteps {
    const VariantTables& tables;
    const Encoders& encoders;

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

    // Converts the units from pos, where one begins, up to `end` (<= n; a unit may not
    // begin before it and end after it, but for the last of a piece that is not final),
    // writing at *out; returns where it stopped: `end`, or the start of a unit whose end
    // is in the next piece.
    std::size_t Convert(const std::uint8_t* in, std::size_t pos, std::size_t end, std::size_t n, bool final,
                        std::uint8_t*& out, Findings* findings) const {
        std::uint8_t* o = out;
        while (pos < end) {
            if (in[pos] < 0x80) {
                const std::size_t stop = cvscan::detail::SkipSingleBytes(in, pos, end);
                std::memcpy(o, in + pos, stop - pos);
                o += stop - pos;
                pos = stop;
                if (pos == end) break;
            }
            if constexpr (kFrom == TextCode::Utf8 && kTo == TextCode::Utf8) {
                // A character of three bytes whose form is one of three bytes too.
                std::uint32_t cp;
                if (pos + 3 <= end && ThreeByteCharAt(in, pos, cp)) {
                    const std::uint32_t form = tables.FormOf(cp);
                    if (form < 0x10000) {  // the same bytes where the form is cp
                        o[0] = static_cast<std::uint8_t>(0xE0 | form >> 12);
                        o[1] = static_cast<std::uint8_t>(0x80 | (form >> 6 & 0x3F));
                        o[2] = static_cast<std::uint8_t>(0x80 | (form & 0x3F));
                    } else {
                        o = PutChar(in, pos, 3, cp, form, o, findings);
                        pos += 3;
                        continue;
                    }
                    o += 3;
                    pos += 3;
                    if (findings != nullptr) findings->AddConverted(1);
                    continue;
                }
            }
            const Unit unit = UnitAt<kFrom>(in, pos, n, final);
            if (unit.kind == UnitKind::More) break;
            if (unit.kind == UnitKind::Invalid)
                o = PutInvalid(in, pos, unit.length, n, o, findings);
            else
                o = PutChar(in, pos, unit.length, unit.cp, tables.FormOf(unit.cp), o, findings);
            pos += unit.length;
        }
        out = o;
        return pos;
    }
};

}  // namespace cvconvert::transcode
