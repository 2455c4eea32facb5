// What the word-aware converter's two directions differ in: the code page read, which of its
// pairs make runs of hanzi (everything else converts as the table scan of that code page
// does, with the pair words given here), how a run's characters are numbered and written,
// and whether the context model chooses among candidates; and, built from that, the word-
// aware form of every pair value (PairForms), which the converter's first pass over a
// stretch writes. Constant data only, and one table built once (thread-safe) on first use.
#pragma once

#include "CharacterScan.h"
#include "ContextData.h"
#include "PhraseData.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace cvconvert::phrases {

using cvscan::CodeSet;

// GB2312 to Big5, reading code page 936: runs of hanzi, GB2312's (rows B0..F7) and GBK's
// (numbered kOtherChar, in no word); a symbol of the rows A1..AF takes its word-aware form,
// any other pair the scan's; a GB2312 hanzi is numbered by CharIndex, whose record holds its
// form, a GBK one takes the scan's form.
struct GBCode {
    using Words = phrasedata::GBWordSet;
    static constexpr CodeSet kCodePage = CodeSet::CP936;
    static constexpr bool kContext = true;
    static bool IsGB2312Hanzi(std::uint8_t lead, std::uint8_t trail) {
        return cvscan::kGB2312HanziLeads.Holds(lead) &&
               cvscan::RulesOf(CodeSet::GB2312).highTrail.Holds(trail);
    }
    // GBK's hanzi outside GB2312 (its areas 3 and 4) that the code page gives a character.
    static bool IsGBKHanzi(std::uint8_t lead, std::uint8_t trail) {
        const bool area3 = lead >= 0x81 && lead <= 0xA0 && trail >= 0x40 && trail <= 0xFE;
        const bool area4 = lead >= 0xAA && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0;
        return (area3 || area4) && trail != 0x7F &&
               !cvscan::detail::IsPassedPair(kCodePage, static_cast<std::uint16_t>(lead | trail << 8));
    }
    static bool IsRunPair(std::uint8_t lead, std::uint8_t trail) {
        return IsGB2312Hanzi(lead, trail) || IsGBKHanzi(lead, trail);
    }
    // The word of a pair outside the runs: a symbol's word-aware form, else the scan's.
    struct PairWords {
        std::uint16_t operator()(std::uint8_t lead, std::uint8_t trail) const {
            if (lead <= 0xAF && cvscan::IsGBPair(lead, trail))
                return phrasedata::kSymbolForms[phrasedata::SymbolIndex(lead, trail)];
            return cvscan::detail::PairWord<kCodePage>(lead, trail);
        }
    };
    // The number of a run pair's character in the word data.
    static std::uint16_t CharOf(std::uint8_t lead, std::uint8_t trail) {
        return IsGB2312Hanzi(lead, trail) ? static_cast<std::uint16_t>(phrasedata::CharIndex(lead, trail))
                                          : phrasedata::kOtherChar;
    }
    // The own form of a run pair's character: its record's, or for one of GBK (whose record's
    // form is 0) the scan's.
    static std::uint16_t OwnForm(std::uint8_t lead, std::uint8_t trail) {
        const std::uint16_t form = phrasedata::CharForm(Words::kChars[CharOf(lead, trail)]);
        return form != 0 ? form : cvscan::detail::PairWord<kCodePage>(lead, trail);
    }
    // The context's edge flags of a run pair's character (contextdata::kLeftEdgeChooses,
    // kRightEdgeChooses).
    static std::uint16_t EdgeFlags(std::uint8_t lead, std::uint8_t trail) {
        return contextdata::kCharModel[CharOf(lead, trail)] &
               (contextdata::kLeftEdgeChooses | contextdata::kRightEdgeChooses);
    }
    // The lead bytes of nearly every run pair: GB2312's hanzi, and GBK's that share their rows.
    static constexpr cvscan::ByteRange kRunLeads[2] = {cvscan::kGB2312HanziLeads, cvscan::kNoBytes};
    static std::uint8_t LeadOf(std::uint16_t cell) { return static_cast<std::uint8_t>(0xB0 + cell / 94); }
    static std::uint8_t TrailOf(std::uint16_t cell) { return static_cast<std::uint8_t>(0xA1 + cell % 94); }
};

// Big5 to GB2312, reading code page 950: runs of Big5's hanzi (A440..C67E, C940..F9D5);
// every other pair the scan's; characters are numbered by their cell (CellIndex), and by
// the number kDense gives them in the word data, and written as kPairForms says.
struct Big5Code {
    using Words = phrasedata::Big5WordSet;
    static constexpr CodeSet kCodePage = CodeSet::CP950;
    static constexpr bool kContext = false;
    static bool IsRunPair(std::uint8_t lead, std::uint8_t trail) {
        const unsigned cell = static_cast<unsigned>(lead) << 8 | trail;
        return cvscan::RulesOf(CodeSet::Big5).IsTrail(trail) &&
               ((cell >= 0xA440 && cell <= 0xC67E) || (cell >= 0xC940 && cell <= 0xF9D5));
    }
    using PairWords = cvscan::TableWords<kCodePage>;
    static std::uint16_t OwnForm(std::uint8_t lead, std::uint8_t trail) {
        return phrasedata::big5::kPairForms[phrasedata::big5::CellIndex(lead, trail)];
    }
    static std::uint16_t EdgeFlags(std::uint8_t, std::uint8_t) { return 0; }
    // The number of a run pair's character in the word data.
    static std::uint16_t CharOf(std::uint8_t lead, std::uint8_t trail) {
        return phrasedata::big5::kDense[phrasedata::big5::CellIndex(lead, trail)];
    }
    // The lead bytes of nearly every run pair (all of the rows A4..C6 and C9..F9 but C6A1..C6FE
    // and F9D6..F9FE).
    static constexpr cvscan::ByteRange kRunLeads[2] = {{0xA4, 0xC6}, {0xC9, 0xF9}};
    static std::uint8_t LeadOf(std::uint16_t cell) { return static_cast<std::uint8_t>(0xA4 + cell / 157); }
    static std::uint8_t TrailOf(std::uint16_t cell) {
        const int t = cell % 157;
        return static_cast<std::uint8_t>(t < 63 ? 0x40 + t : 0xA1 + t - 63);
    }
};

// The word-aware form of every pair of a code page, as the converter writes a pair outside
// the runs that its split or context may change: a run pair its character's own form, a pair
// of no character itself, any other pair its PairWords. Indexed by the pair's two bytes read
// as one 16-bit number (ValueAt), its form the two bytes to store back the same way; with
// kRunPair for a run pair, and the context's edge flags of its character; kOddRun where a
// pair's lead byte does not tell whether it is a run pair (Code::kRunLeads): a run pair of
// another lead byte, a pair of such a lead that is none; and the row and the column of its
// character in the run filter's table of pairs (0, empty, for any other pair), so that two
// neighbours' entries ask the filter about them (Ask).
struct PairForms {
    static constexpr std::uint64_t kRunPair = 1u << 16;
    static constexpr std::uint64_t kOddRun = 1u << 17;
    static constexpr unsigned kColumnShift = 20;  // the column, to bit 31
    static constexpr unsigned kRowShift = 32;     // the row, as kPairRows gives it
    // The edge flags lie in bits 2 and 3 of the row's number times 16, which the filter's
    // cells ignore.
    static constexpr unsigned kEdgeShift = 48;
    static constexpr std::uint64_t kLeftEdge = std::uint64_t{4} << kEdgeShift;   // kLeftEdgeChooses
    static constexpr std::uint64_t kRightEdge = std::uint64_t{8} << kEdgeShift;  // kRightEdgeChooses
    static constexpr std::uint64_t kAnyEdge = kLeftEdge | kRightEdge;

    static std::uint16_t ValueAt(const std::uint8_t* p) {
        std::uint16_t value;
        std::memcpy(&value, p, 2);
        return value;
    }
    static void Store(std::uint8_t* p, std::uint64_t entry) {
        const auto form = static_cast<std::uint16_t>(entry);
        std::memcpy(p, &form, 2);
    }
    // The filter's cell of the pair of `first` and the pair right after it, `second`: bit 0
    // set where it holds them, bit 1 where they begin longer words that it holds.
    template <class Words>
    static std::uint32_t Ask(std::uint64_t first, std::uint64_t second) {
        return phrasedata::PairAnswer(Asked<Words>(first, second));
    }
    // What Ask reads: the filter's cell xor-ed with the row of `first` and its edge flags
    // (PairAnswer makes the answer of it, bits 2 and 3 are the edge flags of `first`).
    template <class Words>
    static std::uint32_t Asked(std::uint64_t first, std::uint64_t second) {
        const auto row = static_cast<std::uint32_t>(first >> kRowShift);
        const std::uint32_t column =
            static_cast<std::uint32_t>(second >> kColumnShift) & ((1u << phrasedata::kPairColumnBits) - 1);
        return Words::kPairCells[(row & 0xFFFF) + column] ^ (row >> 16);
    }

    std::array<std::uint64_t, 1 << 16> entries{};
};

template <class Code>
const PairForms& PairFormsOf() {
    static const PairForms forms = [] {
        using Words = typename Code::Words;
        static_assert(std::uint64_t{contextdata::kLeftEdgeChooses} << (PairForms::kEdgeShift - 6) ==
                          PairForms::kLeftEdge &&
                      std::uint64_t{contextdata::kRightEdgeChooses} << (PairForms::kEdgeShift - 6) ==
                          PairForms::kRightEdge);
        static_assert(PairForms::kColumnShift + phrasedata::kPairColumnBits <= PairForms::kRowShift);
        PairForms made;
        for (unsigned lead = 0; lead < 256; ++lead) {
            for (unsigned trail = 0; trail < 256; ++trail) {
                const auto a = static_cast<std::uint8_t>(lead), b = static_cast<std::uint8_t>(trail);
                std::uint16_t form = 0;  // lead byte high
                std::uint64_t flags = 0;
                if (!cvscan::RulesOf(Code::kCodePage).IsPair(a, b)) {
                    form = 0;
                } else if (Code::IsRunPair(a, b)) {
                    form = Code::OwnForm(a, b);
                    const std::uint16_t c = Code::CharOf(a, b);
                    flags = PairForms::kRunPair |
                            std::uint64_t{Code::EdgeFlags(a, b)} << (PairForms::kEdgeShift - 6) |
                            std::uint64_t{Words::kPairColumns[c]} << PairForms::kColumnShift |
                            std::uint64_t{Words::kPairRows[c]} << PairForms::kRowShift;
                } else if (cvscan::detail::IsPassedPair(Code::kCodePage,
                                                        static_cast<std::uint16_t>(a | b << 8))) {
                    form = static_cast<std::uint16_t>(a << 8 | b);
                } else {
                    form = typename Code::PairWords{}(a, b);
                }
                const bool runLead = Code::kRunLeads[0].Holds(a) || Code::kRunLeads[1].Holds(a);
                if (form != 0 && runLead != ((flags & PairForms::kRunPair) != 0)) flags |= PairForms::kOddRun;
                const std::uint8_t pair[2] = {a, b};
                const std::uint8_t written[2] = {static_cast<std::uint8_t>(form >> 8),
                                                 static_cast<std::uint8_t>(form)};
                made.entries[PairForms::ValueAt(pair)] = PairForms::ValueAt(written) | flags;
            }
        }
        return made;
    }();
    return forms;
}

}  // namespace cvconvert::phrases
