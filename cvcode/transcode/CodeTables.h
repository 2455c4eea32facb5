// What s2t and t2s read of the code sets and the characters' forms, in Unicode: the
// encoders of code pages 936 and 950, and for each variant every character's own form and
// the pair by which the word data knows it. Made once from the generated data
// (TranscodeTables.h) and the word data's character records (PhraseData.h) on first use,
// constant after; safe from any thread.
#pragma once

#include "Transcoder.h"
#include "TranscodeTables.h"

#include <array>
#include <cstdint>

namespace cvconvert::transcode {

// The CJK ideographs that s2t and t2s take as hanzi: the unified ideographs (with
// extension A), the compatibility ideographs, and the supplementary planes 2 and 3.
constexpr bool IsIdeograph(std::uint32_t cp) {
    return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// The pair (lead byte high) of each character of the Basic Multilingual Plane in code
// page 936 and 950, 0 where it has none.
struct Encoders {
    std::array<std::uint16_t, 1 << 16> cp936{};
    std::array<std::uint16_t, 1 << 16> cp950{};
};
const Encoders& EncodersOf();

inline bool IsGB2312Pair(std::uint16_t pair) {
    const std::size_t i = PairIndex(static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair));
    return (kGB2312Pairs[i >> 6] >> (i & 63)) & 1;
}

// One variant's forms and the word data's pairs.
class VariantTables {
public:
    explicit VariantTables(Variant variant);

    // The character's own form: the word data's record for a character that it has in its
    // code set (decoded), else its form in the published data, else itself.
    std::uint32_t FormOf(std::uint32_t cp) const {
        if (cp <= 0xFFFF) {
            const std::uint16_t form = form_[cp];
            if (form != kWide) return form;
        }
        return WideFormOf(cp);
    }

    // The pair (lead byte high) by which the word data knows an ideograph: its pair in
    // GB2312 (s2t) or Big5 (t2s), or Placeholder() for one it does not have; 0 for a
    // character that is no ideograph.
    std::uint16_t KeyOf(std::uint32_t cp) const {
        if (cp <= 0xFFFF) return key_[cp];
        return IsIdeograph(cp) ? placeholder_ : 0;
    }
    // A pair of a hanzi that no word holds (and no context model knows), standing for every
    // ideograph of no pair of the word data's code set.
    std::uint16_t Placeholder() const { return placeholder_; }

    // The form of the ideograph cp for which the word converter wrote `chosen` (a pair of
    // the other code set): that pair's character, or cp's own form where the pair is
    // blank or cp is not the word data's.
    std::uint32_t ChosenForm(std::uint32_t cp, std::uint16_t chosen) const {
        if (chosen != 0x2020 && KeyOf(cp) != placeholder_) {
            const std::uint32_t decoded = ChosenChar(chosen);
            if (decoded != 0) return decoded;
        }
        return FormOf(cp);
    }
    // The character of a pair of the other code set that the word converter writes, 0 for
    // one of no character.
    std::uint32_t ChosenChar(std::uint16_t chosen) const {
        const std::size_t i =
            PairIndex(static_cast<std::uint8_t>(chosen >> 8), static_cast<std::uint8_t>(chosen));
        return i < kPairCells ? (*chosenChars_)[i] : 0;
    }

private:
    // form_[cp]: the form of cp, or kWide where it lies outside the plane (or cp is U+FFFF).
    static constexpr std::uint16_t kWide = 0xFFFF;
    std::uint32_t WideFormOf(std::uint32_t cp) const;

    const FormPair* forms_;
    std::size_t formCount_;
    const std::uint16_t (*chosenChars_)[kPairCells];
    std::uint16_t placeholder_ = 0;
    std::array<std::uint16_t, 1 << 16> form_{};
    std::array<std::uint16_t, 1 << 16> key_{};
};
const VariantTables& TablesOf(Variant variant);

}  // namespace cvconvert::transcode
