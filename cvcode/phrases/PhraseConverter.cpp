#include "PhraseConverter.h"

#include "ContextModel.h"
#include "Cvcode.h"
#include "PhraseLookup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace cvconvert {
namespace {

using phrasedata::CharChildren;
using phrasedata::CharCost;

constexpr std::uint16_t kBlank = 0x2020;

inline std::uint64_t LoadWord(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// What the two directions differ in: the source code set's pairs and its runs of hanzi,
// the form of a pair outside them, how a run's characters are numbered and written, and
// whether the context model chooses among candidates.
//
// GB2312 to Big5: runs of the hanzi rows B0..F7; a symbol of the rows A1..AF takes its
// word-aware form; characters are numbered by CharIndex, whose record holds the form
// (PhraseConverter::FormAt).
struct GBCode {
    using Words = phrasedata::GBWordSet;
    static constexpr cvscan::Direction kDirection = cvscan::Direction::GBtoBIG5;
    static constexpr bool kContext = true;
    static bool IsLead(std::uint8_t b) { return b >= 0xA1 && b <= 0xF7; }
    static bool IsTrail(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }
    // Whether a pair (lead and trail as above) with this lead is a hanzi of a run.
    static bool IsRunLead(std::uint8_t b) { return b >= 0xB0 && b <= 0xF7; }
    static bool IsRunPair(std::uint8_t lead, std::uint8_t) { return IsRunLead(lead); }
    static std::uint16_t PairForm(std::uint8_t lead, std::uint8_t trail) {
        return phrasedata::kSymbolForms[phrasedata::SymbolIndex(lead, trail)];
    }
    static std::uint16_t Cell(std::uint8_t lead, std::uint8_t trail) {
        return static_cast<std::uint16_t>(phrasedata::CharIndex(lead, trail));
    }
    static std::uint16_t Number(std::uint16_t cell) { return cell; }
    static std::uint8_t LeadOf(std::uint16_t cell) { return static_cast<std::uint8_t>(0xB0 + cell / 94); }
    static std::uint8_t TrailOf(std::uint16_t cell) { return static_cast<std::uint8_t>(0xA1 + cell % 94); }
};

// Big5 to GB2312: runs of Big5's hanzi (A440..C67E, C940..F9D5); a pair outside them
// converts as the tables convert it; characters are numbered by their cell (CellIndex),
// and by the number kDense gives them in the word data, and written as kPairForms says
// (PhraseConverter::FormAt).
struct Big5Code {
    using Words = phrasedata::Big5WordSet;
    static constexpr cvscan::Direction kDirection = cvscan::Direction::BIG5toGB;
    static constexpr bool kContext = false;
    static bool IsLead(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }
    static bool IsTrail(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }
    static bool IsRunLead(std::uint8_t b) { return b >= 0xA4 && b <= 0xF9; }
    static bool IsRunPair(std::uint8_t lead, std::uint8_t trail) {
        const unsigned cell = static_cast<unsigned>(lead) << 8 | trail;
        return (cell >= 0xA440 && cell <= 0xC67E) || (cell >= 0xC940 && cell <= 0xF9D5);
    }
    static std::uint16_t PairForm(std::uint8_t lead, std::uint8_t trail) {
        return BIG5Order[cvscan::BIG5PairOffset(lead, trail)];
    }
    static std::uint16_t Cell(std::uint8_t lead, std::uint8_t trail) {
        return static_cast<std::uint16_t>(phrasedata::big5::CellIndex(lead, trail));
    }
    static std::uint16_t Number(std::uint16_t cell) { return phrasedata::big5::kDense[cell]; }
    static std::uint8_t LeadOf(std::uint16_t cell) { return static_cast<std::uint8_t>(0xA4 + cell / 157); }
    static std::uint8_t TrailOf(std::uint16_t cell) {
        const int t = cell % 157;
        return static_cast<std::uint8_t>(t < 63 ? 0x40 + t : 0xA1 + t - 63);
    }
};

template <class Code>
class PhraseConverter final : public Converter {
public:
    using Words = typename Code::Words;

    std::size_t Convert(char* data, std::size_t n, bool final, Findings* findings) override {
        auto* s = reinterpret_cast<std::uint8_t*>(data);
        return findings == nullptr ? Scan<false>(s, n, final, nullptr) : Scan<true>(s, n, final, findings);
    }

    // A run kept back is shorter than kPhraseMaxRun pairs, with at most the lead byte of its
    // next pair after it.
    std::size_t MaxCarry() const override { return 2 * kPhraseMaxRun - 1; }

    // A byte that ends no pair also ends every run of hanzi.
    bool CutsAfter(std::uint8_t b) const override { return cvscan::IsResyncByte(Code::kDirection, b); }

    std::unique_ptr<Converter> Clone() const override { return std::make_unique<PhraseConverter>(); }

private:
    // The table scan's steps outside runs of hanzi; a run, once it is known to be whole
    // (followed by a byte that cannot continue it, or by the end of a final buffer, or
    // kPhraseMaxRun pairs long), is split and written by ConvertRun.
    template <bool kCount>
    std::size_t Scan(std::uint8_t* s, std::size_t n, bool final, Findings* findings) {
        std::size_t pos = 0;
        while (pos < n) {
            pos = SkipAscii(s, pos, n);
            if (pos == n) break;
            const std::uint8_t lead = s[pos];
            if (!Code::IsLead(lead)) {  // begins no pair
                if (kCount && lead >= 0x80) findings->AddPassed(pos, lead, pos + 1 < n ? s[pos + 1] : 0x00);
                ++pos;
                continue;
            }
            if (pos + 1 == n && !final) break;  // the partner is in the next piece
            const std::uint8_t trail = pos + 1 < n ? s[pos + 1] : 0x00;
            if (!Code::IsTrail(trail)) {
                if (kCount) findings->AddPassed(pos, lead, trail);
                ++pos;
                continue;
            }
            if (!Code::IsRunPair(lead, trail)) {  // a pair outside the runs
                Put<kCount>(s + pos, Code::PairForm(lead, trail), findings, pos);
                pos += 2;
                continue;
            }
            const std::size_t end = CollectRun(s, pos, n);
            const std::size_t pairs = (end - pos) / 2;
            if (!final && pairs < kPhraseMaxRun && (end == n || (end + 1 == n && Code::IsRunLead(s[end]))))
                break;  // the run may go on in the next piece
            ConvertRun<kCount>(s + pos, pairs, findings, pos);
            pos = end;
        }
        return pos;
    }

    // The first byte of 0x80 or above from pos on, or n: bytes below it begin no pair and
    // count as nothing.
    static std::size_t SkipAscii(const std::uint8_t* s, std::size_t pos, std::size_t n) {
#if PHRASES_SSE2
        for (; pos + 16 <= n; pos += 16) {
            const auto high = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pos))));
            if (high != 0) return pos + static_cast<std::size_t>(std::countr_zero(high));
        }
#endif
        while (pos + 8 <= n && (LoadWord(s + pos) & 0x8080808080808080ull) == 0) pos += 8;
        while (pos < n && s[pos] < 0x80) ++pos;
        return pos;
    }

    // Reads the run of hanzi pairs at s + pos (at most kPhraseMaxRun of them, each with its
    // trail byte before n) into cells_ and chars_ and returns where it ends.
    std::size_t CollectRun(const std::uint8_t* s, std::size_t pos, std::size_t n) {
        const std::size_t limit = std::min(n - 1, pos + 2 * kPhraseMaxRun);
        std::size_t end = pos;
        if constexpr (Code::kDirection == cvscan::Direction::BIG5toGB) {
            for (; end < limit && Code::IsRunPair(s[end], s[end + 1]) && Code::IsTrail(s[end + 1]);
                 end += 2) {
                const std::uint16_t cell = Code::Cell(s[end], s[end + 1]);
                cells_[(end - pos) / 2] = cell;
                chars_[(end - pos) / 2] = Code::Number(cell);
            }
            return end;
        }
#if PHRASES_SSE2
        // Eight pairs at a time, while sixteen bytes are left: each byte against the range of
        // a lead byte or of a trail byte, by its place; the indexes of all eight are stored,
        // those of the pairs that count are kept.
        const __m128i low = _mm_set1_epi16(static_cast<short>(0xA1B0));
        const __m128i span = _mm_set1_epi16(static_cast<short>(((0xFE - 0xA1) << 8) | (0xF7 - 0xB0)));
        while (end + 16 <= n) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + end));
            const __m128i offset = _mm_sub_epi8(bytes, low);
            const __m128i inRange = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
            const auto pairMask =
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(inRange, _mm_set1_epi8(-1))));
            const __m128i index = _mm_add_epi16(
                _mm_mullo_epi16(_mm_and_si128(offset, _mm_set1_epi16(0xFF)), _mm_set1_epi16(94)),
                _mm_srli_epi16(offset, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(chars_.data() + (end - pos) / 2), index);
            const std::size_t whole = static_cast<std::uint32_t>(std::countr_zero(~pairMask | 0x10000u)) / 2;
            const std::size_t taken = std::min(whole, (limit - end + 1) / 2);
            end += 2 * taken;
            if (taken < 8) return end;
        }
#endif
        for (; end < limit && Code::IsRunLead(s[end]) && Code::IsTrail(s[end + 1]); end += 2)
            chars_[(end - pos) / 2] = Code::Cell(s[end], s[end + 1]);
        return end;
    }

    // Writes the run chars_[0..pairs) at s, whose offset in the buffer is `at`: each
    // character's own form; then, where a word of the run may have a phrase form, the phrase
    // forms of the split of lowest total cost (found right to left as each position's best
    // continuation is known; ties to the longer word); then, where a character that no
    // phrase form covers has several candidates, the one its neighbours choose.
    template <bool kCount>
    void ConvertRun(std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) {
        // The one place that tells whether the run can differ from its characters' own
        // forms: a run that can not needs neither the split nor the context.
        if (WriteFormsFindPairs(s, pairs).mayChange) {
            const SplitFound split = Split(pairs);
            if (split.phrases || split.models) WriteWords(s, pairs, split.phrases);
        }
        if constexpr (kCount) Count(s, pairs, findings, at);
    }

    struct Changes {
        // A word that begins with one of the run's pairs has a phrase form, or the context
        // may choose another form for a character.
        bool mayChange;
    };

    // Writes each character's own form over the run at s, and finds second_[p]: the slot of
    // the characters at p and p + 1, 0 where they begin no word. The loads of this pass wait
    // for nothing but the characters, so that they overlap. Where no word that begins with
    // one of these pairs has a phrase form, and no pair or edge lets the context choose,
    // every split writes the characters' own forms, and the run needs none.
    Changes WriteFormsFindPairs(std::uint8_t* s, std::size_t pairs) {
        std::uint64_t slots = 0;
        for (std::size_t p = 0; p + 1 < pairs; ++p) {
            const std::uint64_t record = Words::kChars[chars_[p]];
            PutPair(s + 2 * p, FormAt(record, p));
            const std::uint32_t k = phrasedata::FindChild<Words>(CharChildren(record), chars_[p + 1]);
            second_[p] = k;
            slots |= Words::kSlots[k];
        }
        PutPair(s + 2 * (pairs - 1), FormAt(Words::kChars[chars_[pairs - 1]], pairs - 1));
        second_[pairs - 1] = 0;
        // A pair of characters beside which the context may choose has the phrase flag too;
        // so does a character that may choose at an edge of the run.
        bool context = false;
        if constexpr (Code::kContext)
            context = ((contextdata::kCharModel[chars_[0]] & contextdata::kLeftEdgeChooses) |
                       (contextdata::kCharModel[chars_[pairs - 1]] & contextdata::kRightEdgeChooses)) != 0;
        return {(slots & phrasedata::kSlotPhrases) != 0 || context};
    }

    // The own form of the character at p, whose record is `record`.
    std::uint16_t FormAt(std::uint64_t record, std::size_t p) const {
        if constexpr (Code::kDirection == cvscan::Direction::GBtoBIG5) return phrasedata::CharForm(record);
        return phrasedata::big5::kPairForms[cells_[p]];
    }

    // best_[p]: the lowest cost of the rest of the run from p; length_[p]: the length of the
    // first word of that split; slot_[p]: that word's slot where it is longer than one
    // character. Tells whether a word of the split has a phrase form. The costs of the
    // next two positions stay in registers; words of three characters and more are weighed
    // only where the trie has words that go on.
    struct SplitFound {
        bool phrases;  // a word of the split has a phrase form
        bool models;   // a character of the run has several candidates (with the context model)
    };
    SplitFound Split(std::size_t pairs) {
        best_[pairs] = 0;
        best_[pairs + 1] = 0;
        std::int32_t next1 = 0;    // best_[p + 1]
        std::int32_t next2 = 0;    // best_[p + 2]
        std::uint64_t chosen = 0;  // the slots of the words chosen, or-ed
        std::uint32_t models = 0;
        for (std::size_t p = pairs; p-- > 0;) {
            if constexpr (Code::kContext) models |= contextdata::kCharModel[chars_[p]];
            const std::uint32_t k = second_[p];
            const std::uint64_t slot = Words::kSlots[k];
            Choice choice{static_cast<std::int32_t>(CharCost(Words::kChars[chars_[p]])) + next1, 1, 0, 0};
            choice.Weigh(k, slot, next2, 2);
            if (phrasedata::SlotChildren(slot) != 0 && p + 2 < pairs) WeighLonger(p, pairs, slot, choice);
            best_[p] = choice.cost;
            next2 = next1;
            next1 = choice.cost;
            length_[p] = static_cast<std::uint8_t>(choice.length);
            slot_[p] = choice.slot;
            chosen |= choice.value;
        }
        return {phrasedata::SlotHasPhrase(chosen), models != 0};
    }

    // The first word of the best split from a position so far: ties go to the longer word,
    // as words are weighed from the shortest.
    struct Choice {
        std::int32_t cost;
        std::uint32_t length;
        std::uint32_t slot;
        std::uint64_t value;  // kSlots[slot], 0 for a word of one character

        void Weigh(std::uint32_t k, std::uint64_t kValue, std::int32_t rest, std::uint32_t wordLength) {
            const std::int32_t total = WordCost(kValue) + rest;
            if (total <= cost) {
                cost = total;
                length = wordLength;
                slot = k;
                value = kValue;
            }
        }
    };

    // The words of three characters and more from p, whose first two have `slot`, for as
    // long as the run's characters go on in the trie.
    void WeighLonger(std::size_t p, std::size_t pairs, std::uint64_t slot, Choice& choice) const {
        std::uint32_t k = phrasedata::FindChild<Words>(phrasedata::SlotChildren(slot), chars_[p + 2]);
        for (std::size_t q = p + 3; k != 0; ++q) {
            const std::uint64_t value = Words::kSlots[k];
            choice.Weigh(k, value, best_[q], static_cast<std::uint32_t>(q - p));
            k = q < pairs ? phrasedata::FindChild<Words>(phrasedata::SlotChildren(value), chars_[q]) : 0;
        }
    }

    // The cost of the word of `slot`, too high to be chosen when it is no word.
    static std::int32_t WordCost(std::uint64_t slot) {
        const std::uint32_t cost = phrasedata::SlotCost(slot);
        return cost == phrasedata::kNoWord ? std::int32_t{1} << 30 : static_cast<std::int32_t>(cost);
    }

    // Over the split's words, left to right: the phrase form of each word that has one,
    // over its characters' forms; with the context model, for each character of several
    // candidates that is a word of its own, the form its neighbours choose (each a word of
    // its own or part of a longer word); one right after the same character takes the form
    // written there (一只只 as 一隻隻). Without `phrases` (no word of the split has a phrase
    // form), the context alone.
    void WriteWords(std::uint8_t* s, std::size_t pairs, bool phrases) const {
        std::size_t before = 0;  // the length of the word before p
        for (std::size_t p = 0; p < pairs; before = length_[p], p += before) {
            if (length_[p] != 1) {
                if (phrases && phrasedata::SlotHasPhrase(Words::kSlots[slot_[p]])) {
                    const std::uint16_t* form = phrasedata::PhraseForm<Words>(slot_[p]);
                    for (std::size_t i = 0; i < length_[p]; ++i) PutPair(s + 2 * (p + i), form[i]);
                }
                continue;
            }
            if constexpr (Code::kContext) {
                const std::uint32_t model = contextdata::ModelOf(contextdata::kCharModel[chars_[p]]);
                if (model != 0) ChooseAt(s, p, pairs, model, before);
            }
        }
    }

    // The form of the character of several candidates at p, a word of its own after a word
    // of `before` characters.
    void ChooseAt(std::uint8_t* s, std::size_t p, std::size_t pairs, std::uint32_t model,
                  std::size_t before) const {
        if (p > 0 && chars_[p - 1] == chars_[p]) {
            s[2 * p] = s[2 * p - 2];
            s[2 * p + 1] = s[2 * p - 1];
            return;
        }
        const contextdata::Neighbour left = p == 0 ? contextdata::Neighbour{contextdata::kEdge, false}
                                                   : contextdata::Neighbour{chars_[p - 1], before != 1};
        const contextdata::Neighbour right = p + 1 == pairs
                                                 ? contextdata::Neighbour{contextdata::kEdge, false}
                                                 : contextdata::Neighbour{chars_[p + 1], length_[p + 1] != 1};
        PutPair(s + 2 * p, contextdata::ChooseForm(model, left, right));
    }

    // Counts the run's pairs as written: converted, or blank at their offsets.
    void Count(const std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) const {
        std::uint64_t converted = 0;
        for (std::size_t i = 0; i < pairs; ++i) {
            if (s[2 * i] == 0x20 && s[2 * i + 1] == 0x20) {
                const std::uint16_t cell = CellAt(i);
                findings->AddBlank(at + 2 * i, Code::LeadOf(cell), Code::TrailOf(cell));
            } else {
                ++converted;
            }
        }
        findings->AddConverted(converted);
    }

    // The cell of the character at p.
    std::uint16_t CellAt(std::size_t p) const {
        if constexpr (Code::kDirection == cvscan::Direction::GBtoBIG5) return chars_[p];
        return cells_[p];
    }

    static void PutPair(std::uint8_t* pair, std::uint16_t form) {
        pair[0] = static_cast<std::uint8_t>(form >> 8);
        pair[1] = static_cast<std::uint8_t>(form & 0xFF);
    }

    template <bool kCount>
    static void Put(std::uint8_t* pair, std::uint16_t form, Findings* findings, std::size_t at) {
        if constexpr (kCount) {
            if (form == kBlank)
                findings->AddBlank(at, pair[0], pair[1]);
            else
                findings->AddConverted(1);
        }
        PutPair(pair, form);
    }

    // The run's characters (and room for the last eight read at once), and in Big5 their
    // cells.
    std::array<std::uint16_t, kPhraseMaxRun + 8> chars_;
    std::array<std::uint16_t, Code::kDirection == cvscan::Direction::BIG5toGB ? kPhraseMaxRun : 1> cells_;
    std::array<std::int32_t, kPhraseMaxRun + 2> best_;
    std::array<std::uint8_t, kPhraseMaxRun> length_;
    std::array<std::uint32_t, kPhraseMaxRun> slot_;
    std::array<std::uint32_t, kPhraseMaxRun> second_;
};

}  // namespace

#ifdef PHRASES_PLAIN_TWIN
// The tests' and the fuzz target's second build of this file, with the portable steps
// alone (CVSCAN_PORTABLE): the plain twin that the fast steps are checked against.
namespace plain {
#endif

std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction) {
    if (direction == cvscan::Direction::BIG5toGB) return std::make_unique<PhraseConverter<Big5Code>>();
    return std::make_unique<PhraseConverter<GBCode>>();
}

#ifdef PHRASES_PLAIN_TWIN
}  // namespace plain
#else
std::size_t PhraseDataBytes(cvscan::Direction direction) {
    if (direction == cvscan::Direction::BIG5toGB) return phrasedata::Big5WordSet::DataBytes();
    return phrasedata::GBWordSet::DataBytes() + contextdata::kContextBytes;
}
#endif

}  // namespace cvconvert
