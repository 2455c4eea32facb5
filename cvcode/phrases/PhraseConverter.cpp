#include "PhraseConverter.h"

#include "CharacterScan.h"
#include "PhraseLookup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace cvconvert {
namespace {

using phrasedata::FindChild;
using phrasedata::kChars;
using phrasedata::kSlots;
using phrasedata::PhraseForm;

// A run of hanzi is a run of GB2312 hanzi pairs, which the word data indexes.
constexpr bool IsHanziLead(std::uint8_t b) { return cvscan::kGB2312HanziLeads.Holds(b); }
constexpr bool IsTrail(std::uint8_t b) { return cvscan::RulesOf(cvscan::CodeSet::GB2312).highTrail.Holds(b); }
constexpr bool IsHanziPair(std::uint8_t lead, std::uint8_t trail) {
    return IsHanziLead(lead) && IsTrail(trail);
}

class PhraseConverter final : public Converter {
public:
    std::size_t Convert(char* data, std::size_t n, bool final, Findings* findings) override {
        auto* s = reinterpret_cast<std::uint8_t*>(data);
        return findings == nullptr ? Scan<false>(s, n, final, nullptr) : Scan<true>(s, n, final, findings);
    }

    // A run kept back is shorter than kPhraseMaxRun pairs, with at most the lead byte of its
    // next pair after it.
    std::size_t MaxCarry() const override { return 2 * kPhraseMaxRun - 1; }

    // A byte that ends no pair also ends every run of hanzi.
    bool CutsAfter(std::uint8_t b) const override { return cvscan::IsResyncByte(cvscan::CodeSet::CP936, b); }

    std::unique_ptr<Converter> Clone() const override { return std::make_unique<PhraseConverter>(); }

private:
    // Everything outside runs of hanzi goes to the table scan of code page 936, which stops
    // at the first pair of a run; a run, once it is known to be whole (followed by a byte that
    // cannot continue it, or by the end of a final buffer, or kPhraseMaxRun pairs long), is
    // split and written by ConvertRun.
    template <bool kCount>
    std::size_t Scan(std::uint8_t* s, std::size_t n, bool final, Findings* findings) {
        std::size_t pos = 0;
        for (;;) {
            pos = cvscan::ConvertStretch<cvscan::CodeSet::CP936>(s, pos, n, final,
                                                                 kCount ? findings : nullptr, IsHanziPair);
            if (pos + 1 >= n) return pos;  // the end, or a last byte whose partner is in the next piece
            const std::size_t end = CollectRun(s, pos, n);
            const std::size_t pairs = (end - pos) / 2;
            if (!final && pairs < kPhraseMaxRun && (end == n || (end + 1 == n && IsHanziLead(s[end]))))
                return pos;  // the run may go on in the next piece
            ConvertRun<kCount>(s + pos, pairs, findings, pos);
            pos = end;
        }
    }

    // Reads the run of hanzi pairs at s + pos (at most kPhraseMaxRun of them, each with its
    // trail byte before n) into chars_ and returns where it ends.
    std::size_t CollectRun(const std::uint8_t* s, std::size_t pos, std::size_t n) {
        const std::size_t limit = std::min(n - 1, pos + 2 * kPhraseMaxRun);
        std::size_t end = pos;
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
        for (; end < limit && IsHanziLead(s[end]) && IsTrail(s[end + 1]); end += 2)
            chars_[(end - pos) / 2] = static_cast<std::uint16_t>(phrasedata::CharIndex(s[end], s[end + 1]));
        return end;
    }

    // Writes the run chars_[0..pairs) at s, whose offset in the buffer is `at`: each
    // character's own form, then, where a word of the run may have a phrase form, the phrase
    // forms of the split of lowest total cost (found right to left as each position's best
    // continuation is known; ties to the longer word).
    template <bool kCount>
    void ConvertRun(std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) {
        if (WriteFormsFindPairs(s, pairs) && Split(pairs)) WritePhrases(s, pairs);
        if constexpr (kCount) Count(s, pairs, findings, at);
    }

    // Writes each character's own form over the run at s, and finds second_[p]: the slot of
    // the characters at p and p + 1, 0 where they begin no word. The loads of this pass wait
    // for nothing but the characters, so that they overlap. Returns whether a word that
    // begins with one of these pairs has a phrase form: where none has, every split writes
    // the characters' own forms, and the run needs none.
    bool WriteFormsFindPairs(std::uint8_t* s, std::size_t pairs) {
        std::uint64_t slots = 0;
        for (std::size_t p = 0; p + 1 < pairs; ++p) {
            const std::uint64_t record = kChars[chars_[p]];
            PutPair(s + 2 * p, phrasedata::CharForm(record));
            const std::uint32_t k = FindChild(phrasedata::CharChildren(record), chars_[p + 1]);
            second_[p] = k;
            slots |= kSlots[k];
        }
        PutPair(s + 2 * (pairs - 1), phrasedata::CharForm(kChars[chars_[pairs - 1]]));
        second_[pairs - 1] = 0;
        return (slots & phrasedata::kSlotPhrases) != 0;
    }

    // best_[p]: the lowest cost of the rest of the run from p; length_[p]: the length of the
    // first word of that split; slot_[p]: that word's slot where it is longer than one
    // character. Returns whether a word of the split has a phrase form. The costs of the
    // next two positions stay in registers; words of three characters and more are weighed
    // only where the trie has words that go on.
    bool Split(std::size_t pairs) {
        best_[pairs] = 0;
        best_[pairs + 1] = 0;
        std::int32_t next1 = 0;    // best_[p + 1]
        std::int32_t next2 = 0;    // best_[p + 2]
        std::uint64_t chosen = 0;  // the slots of the words chosen, or-ed
        for (std::size_t p = pairs; p-- > 0;) {
            const std::uint32_t k = second_[p];
            const std::uint64_t slot = kSlots[k];
            Choice choice{static_cast<std::int32_t>(phrasedata::CharCost(kChars[chars_[p]])) + next1, 1, 0,
                          0};
            choice.Weigh(k, slot, next2, 2);
            if (phrasedata::SlotChildren(slot) != 0 && p + 2 < pairs) WeighLonger(p, pairs, slot, choice);
            best_[p] = choice.cost;
            next2 = next1;
            next1 = choice.cost;
            length_[p] = static_cast<std::uint8_t>(choice.length);
            slot_[p] = choice.slot;
            chosen |= choice.value;
        }
        return phrasedata::SlotHasPhrase(chosen);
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
        std::uint32_t k = FindChild(phrasedata::SlotChildren(slot), chars_[p + 2]);
        for (std::size_t q = p + 3; k != 0; ++q) {
            const std::uint64_t value = kSlots[k];
            choice.Weigh(k, value, best_[q], static_cast<std::uint32_t>(q - p));
            k = q < pairs ? FindChild(phrasedata::SlotChildren(value), chars_[q]) : 0;
        }
    }

    // The cost of the word of `slot`, too high to be chosen when it is no word.
    static std::int32_t WordCost(std::uint64_t slot) {
        const std::uint32_t cost = phrasedata::SlotCost(slot);
        return cost == phrasedata::kNoWord ? std::int32_t{1} << 30 : static_cast<std::int32_t>(cost);
    }

    // The phrase form of each word of the split that has one, over its characters' forms.
    void WritePhrases(std::uint8_t* s, std::size_t pairs) const {
        for (std::size_t p = 0; p < pairs; p += length_[p]) {
            if (!phrasedata::SlotHasPhrase(kSlots[slot_[p]])) continue;
            const std::uint16_t* form = PhraseForm(slot_[p]);
            for (std::size_t i = 0; i < length_[p]; ++i) PutPair(s + 2 * (p + i), form[i]);
        }
    }

    // Counts the run's pairs as written: converted, or blank at their offsets.
    void Count(const std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) const {
        std::uint64_t converted = 0;
        for (std::size_t i = 0; i < pairs; ++i) {
            if (s[2 * i] == 0x20 && s[2 * i + 1] == 0x20) {
                findings->AddBlank(at + 2 * i, static_cast<std::uint8_t>(0xB0 + chars_[i] / 94),
                                   static_cast<std::uint8_t>(0xA1 + chars_[i] % 94));
            } else {
                ++converted;
            }
        }
        findings->AddConverted(converted);
    }

    static void PutPair(std::uint8_t* pair, std::uint16_t form) {
        pair[0] = static_cast<std::uint8_t>(form >> 8);
        pair[1] = static_cast<std::uint8_t>(form & 0xFF);
    }

    // The run's characters (and room for the last eight read at once).
    std::array<std::uint16_t, kPhraseMaxRun + 8> chars_;
    std::array<std::int32_t, kPhraseMaxRun + 2> best_;
    std::array<std::uint8_t, kPhraseMaxRun> length_;
    std::array<std::uint32_t, kPhraseMaxRun> slot_;
    std::array<std::uint32_t, kPhraseMaxRun> second_;
};

}  // namespace

std::unique_ptr<Converter> MakePhraseConverter() { return std::make_unique<PhraseConverter>(); }

std::size_t PhraseDataBytes() { return phrasedata::kDataBytes; }

}  // namespace cvconvert
