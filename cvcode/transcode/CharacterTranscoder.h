// s2t and t2s character by character (--chars): every character in its own form, in one
// pass (CharacterSteps, with its fast paths). Stateless but for its tables; carries at most the start of one
// unit (3 bytes of UTF-8, a lead byte of a code page).
#pragma once

#include "FastForms.h"

#include <memory>

namespace cvconvert::transcode {

// The most bytes out for n bytes in: a hanzi of three bytes of UTF-8 may take a form of
// four, a pair of a code page one of four in UTF-8; nothing grows in a code page.
constexpr std::size_t OutputBoundOf(TextCode from, TextCode to, std::size_t n) {
    if (to != TextCode::Utf8) return n;
    return from == TextCode::Utf8 ? n + n / 3 + 4 : 2 * n;
}

// Whether text in `from` may be cut after the byte b: one that ends every unit and every
// run of hanzi (a byte below 0x80 in UTF-8, a byte that no pair holds in a code page).
constexpr bool CutsAfterIn(TextCode from, std::uint8_t b) {
    return from == TextCode::Utf8 ? b < 0x80 : LegacyRules(from).IsResync(b);
}

template <TextCode kFrom, TextCode kTo>
class CharacterTranscoder final : public Transcoder {
public:
    explicit CharacterTranscoder(Variant variant)
        : variant_(variant), steps_{TablesOf(variant), EncodersOf(), FastFormsOf<kFrom, kTo>(variant)} {}

    Done Convert(const char* in, std::size_t n, bool final, char* out, Findings* findings) override {
        const auto* s = reinterpret_cast<const std::uint8_t*>(in);
        auto* o = reinterpret_cast<std::uint8_t*>(out);
        const std::size_t read = steps_.Convert(s, 0, n, n, final, o, findings);
        return {read, static_cast<std::size_t>(o - reinterpret_cast<std::uint8_t*>(out))};
    }
    std::size_t OutputBound(std::size_t n) const override { return OutputBoundOf(kFrom, kTo, n); }
    std::size_t MaxCarry() const override { return kFrom == TextCode::Utf8 ? 3 : 1; }
    bool CutsAfter(std::uint8_t b) const override { return CutsAfterIn(kFrom, b); }
    std::unique_ptr<Transcoder> Clone() const override {
        return std::make_unique<CharacterTranscoder>(variant_);
    }

private:
    Variant variant_;
    CharacterSteps<kFrom, kTo> steps_;
};

}  // namespace cvconvert::transcode
