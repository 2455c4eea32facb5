// The fast paths' tables: what CharacterSteps::PutChar writes for each character, one
// FastEntry a character, made by running PutChar on it, so that the fast paths write
// exactly what the steps write. One table for each variant and pair of code sets, made on
// first use (64 Ki entries for UTF-8, one for each pair index of a code page), constant
// after; safe from any thread.
#pragma once

#include "CharacterSteps.h"

#include <vector>

namespace cvconvert::transcode {

namespace detail {

// What PutChar writes for the character cp, of the bytes in source[0..length), in the form
// `form`, as a FastEntry: 0 where it is blank or longer than three bytes.
template <TextCode kFrom, TextCode kTo>
FastEntry EntryOf(const CharacterSteps<kFrom, kTo>& steps, const std::uint8_t* source, std::size_t length,
                  std::uint32_t cp, std::uint32_t form) {
    std::uint8_t out[8];
    Findings blank(0);
    const auto written =
        static_cast<std::size_t>(steps.PutChar(source, 0, length, cp, form, out, &blank) - out);
    return blank.tally().blank != 0 || written > 3 ? 0 : PackFast(out, written);
}

template <TextCode kFrom, TextCode kTo>
std::vector<FastEntry> MakeFastForms(Variant variant) {
    const CharacterSteps<kFrom, kTo> steps{TablesOf(variant), EncodersOf(), nullptr};
    std::vector<FastEntry> entries;
    std::uint8_t source[4];
    if constexpr (kFrom == TextCode::Utf8) {
        entries.assign(1 << 16, 0);
        for (std::uint32_t cp = 0x800; cp <= 0xFFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            Put<TextCode::Utf8>(cp, source, steps.encoders);
            entries[cp] = EntryOf(steps, source, 3, cp, steps.tables.FormOf(cp));
        }
    } else {
        entries.assign(kPairCells, 0);
        for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
            for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
                source[0] = static_cast<std::uint8_t>(lead);
                source[1] = static_cast<std::uint8_t>(trail);
                const Unit unit = UnitAt<kFrom>(source, 0, 2, true);
                if (unit.kind == UnitKind::Char)
                    entries[PairIndex(source[0], source[1])] =
                        EntryOf(steps, source, 2, unit.cp, steps.tables.FormOf(unit.cp));
            }
        }
    }
    return entries;
}

// The FastEntry of each pair that the word converter may choose (VariantTables::ChosenChar),
// by PairIndex, for a hanzi of UTF-8: what PutChar writes for the chosen character.
template <TextCode kTo>
std::vector<FastEntry> MakeChosenForms(Variant variant) {
    const CharacterSteps<TextCode::Utf8, kTo> steps{TablesOf(variant), EncodersOf(), nullptr};
    std::vector<FastEntry> entries(kPairCells, 0);
    for (std::size_t i = 0; i < kPairCells; ++i) {
        const std::uint32_t chosen = steps.tables.ChosenChar(static_cast<std::uint16_t>(PairOfIndex(i)));
        if (chosen == 0) continue;
        std::uint8_t source[4];
        const std::size_t length = Put<TextCode::Utf8>(chosen, source, steps.encoders);
        entries[i] = EntryOf(steps, source, length, chosen, chosen);
    }
    return entries;
}

}  // namespace detail

template <TextCode kFrom, TextCode kTo>
const FastEntry* FastFormsOf(Variant variant) {
    if (variant == Variant::S2T) {
        static const std::vector<FastEntry> s2t = detail::MakeFastForms<kFrom, kTo>(Variant::S2T);
        return s2t.data();
    }
    static const std::vector<FastEntry> t2s = detail::MakeFastForms<kFrom, kTo>(Variant::T2S);
    return t2s.data();
}

template <TextCode kTo>
const FastEntry* ChosenFormsOf(Variant variant) {
    if (variant == Variant::S2T) {
        static const std::vector<FastEntry> s2t = detail::MakeChosenForms<kTo>(Variant::S2T);
        return s2t.data();
    }
    static const std::vector<FastEntry> t2s = detail::MakeChosenForms<kTo>(Variant::T2S);
    return t2s.data();
}

}  // namespace cvconvert::transcode
