/*
 * Builds the lookup arrays behind both variants by turning generated tables inside out. EncodersOf
 * inverts the pair-to-character tables, and the VariantTables constructor needs the result to find
 * the pair by which the word data knows a character. Forms are laid down in layers, each
 * overwriting the last: the character itself, the published form, then the word data's record.
 * TablesOf holds the finished tables for the rest of the program.
 */
#include "CodeTables.h"

#include "CodeSetRules.h"
#include "PhraseCodes.h"
#include "PhraseData.h"

#include <algorithm>

namespace cvconvert::transcode {
namespace {

// Each character's lowest pair, then the codec's choices.
void Invert(const std::uint16_t (&chars)[kPairCells], const CellChoice* choices, std::size_t count,
            std::array<std::uint16_t, 1 << 16>& out) {
    // Ascending order and the test for zero let the first pair win, so `out` must arrive zeroed.
    for (std::size_t i = 0; i < kPairCells; ++i)
        if (chars[i] != 0 && out[chars[i]] == 0) out[chars[i]] = PairOfIndex(i);
    // Unconditional, so it must run after the loop above to override its picks.
    for (std::size_t i = 0; i < count; ++i)
        out[choices[i].codePoint] = static_cast<std::uint16_t>(choices[i].pair);
}

}  // namespace

const Encoders& EncodersOf() {
    static const Encoders encoders = [] {
        Encoders made;
        Invert(kCp936Chars, kCp936Choices, kCp936ChoicesCount, made.cp936);
        Invert(kCp950Chars, kCp950Choices, kCp950ChoicesCount, made.cp950);
        return made;
    }();
    return encoders;
}

VariantTables::VariantTables(Variant variant) {
    const bool s2t = variant == Variant::S2T;
    forms_ = s2t ? kTraditionalForms : kSimplifiedForms;
    formCount_ = s2t ? kTraditionalFormsCount : kSimplifiedFormsCount;
    chosenChars_ = s2t ? &kCp950Chars : &kCp936Chars;
    // The 32-bit counter matters: a 16-bit one would wrap at 0xFFFF and never end.
    for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) form_[cp] = static_cast<std::uint16_t>(cp);
    // A form such as 0x20000 does not fit 16 bits, so kWide sends FormOf to the search in
    // WideFormOf.
    for (std::size_t i = 0; i < formCount_; ++i)
        if (forms_[i].from <= 0xFFFF)
            form_[forms_[i].from] = forms_[i].to <= 0xFFFF ? static_cast<std::uint16_t>(forms_[i].to) : kWide;

    const Encoders& encoders = EncodersOf();
    if (s2t) {
        // GB2312's hanzi are the word data's characters; 丂 (8140), a hanzi of code page 936
        // outside GB2312, is what the word converter numbers kOtherChar, as every other one.
        placeholder_ = 0x8140;
        for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
            const std::uint16_t pair = encoders.cp936[cp];
            const auto lead = static_cast<std::uint8_t>(pair >> 8), trail = static_cast<std::uint8_t>(pair);
            if (pair != 0 && phrases::GBCode::IsGB2312Hanzi(lead, trail) && IsGB2312Pair(pair)) {
                key_[cp] = pair;
                const std::uint16_t own =
                    phrasedata::CharForm(phrasedata::kChars[phrasedata::CharIndex(lead, trail)]);
                const std::uint16_t decoded =
                    own == 0x2020 ? 0 : kCp950Chars[PairIndex(own >> 8, own & 0xFF)];
                // A blank (0x2020) or undecodable record gives 0 and leaves the published form
                // standing.
                if (decoded != 0) form_[cp] = static_cast<std::uint16_t>(decoded);
            } else if (IsIdeograph(cp)) {
                key_[cp] = placeholder_;
            }
        }
    } else {
        // Big5's hanzi are the word data's characters; the first that no word holds stands
        // for every other ideograph.
        namespace big5 = phrasedata::big5;
        for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp) {
            const std::uint16_t pair = encoders.cp950[cp];
            const auto lead = static_cast<std::uint8_t>(pair >> 8), trail = static_cast<std::uint8_t>(pair);
            if (pair != 0 && phrases::Big5Code::IsRunPair(lead, trail)) {
                key_[cp] = pair;
                const int cell = big5::CellIndex(lead, trail);
                // First in code point order, not pair order.
                if (placeholder_ == 0 && big5::kDense[cell] == big5::kWordChars) placeholder_ = pair;
                const std::uint16_t own = big5::kPairForms[cell];
                const std::uint16_t decoded =
                    own == 0x2020 ? 0 : kCp936Chars[PairIndex(own >> 8, own & 0xFF)];
                if (decoded != 0) form_[cp] = static_cast<std::uint16_t>(decoded);
            }
        }
        // A second pass, because the placeholder is not known until the first has met it; earlier
        // ideographs would get 0.
        for (std::uint32_t cp = 0; cp <= 0xFFFF; ++cp)
            if (key_[cp] == 0 && IsIdeograph(cp)) key_[cp] = placeholder_;
    }
}

std::uint32_t VariantTables::WideFormOf(std::uint32_t cp) const {
    const FormPair* end = forms_ + formCount_;
    // Binary search, so forms_ must be sorted by ascending `from`; a character without an entry is
    // its own form.
    const FormPair* at =
        std::lower_bound(forms_, end, cp, [](const FormPair& p, std::uint32_t c) { return p.from < c; });
    return at != end && at->from == cp ? at->to : cp;
}

// The first call builds both variants, whichever is asked for.
const VariantTables& TablesOf(Variant variant) {
    static const VariantTables s2t(Variant::S2T);
    static const VariantTables t2s(Variant::T2S);
    return variant == Variant::S2T ? s2t : t2s;
}

}  // namespace cvconvert::transcode
