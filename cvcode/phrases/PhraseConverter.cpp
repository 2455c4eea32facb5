#include "PhraseConverter.h"

#include "CharacterScan.h"
#include "CvcodeScan.h"
#include "ContextModel.h"
#include "PhraseCodes.h"
#include "PhraseLookup.h"
#include "StretchPass.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace cvconvert {
namespace {

using phrasedata::CharChildren;
using phrasedata::CharCost;

using phrases::Big5Code;
using phrases::GBCode;

// The first pass over a stretch (StretchPass.h), by the steps of one instruction set.
using PassFunction = std::size_t (*)(const std::uint8_t*, std::uint8_t*, std::size_t, phrases::RunSpan*);

// The first pass of the direction of Code by the steps of `path`, or the nearest narrower
// ones that this build has.
template <class Code>
PassFunction PassOf(cvscan::ScanPath path) {
#if PHRASES_SSE2 && CVSCAN_X86_PATHS
    if (path >= cvscan::ScanPath::AVX512)
        return [](const std::uint8_t* src, std::uint8_t* dst, std::size_t length, phrases::RunSpan* runs) {
            return phrases::PassStretchAvx512(Code{}, src, dst, length, runs);
        };
    if (path == cvscan::ScanPath::AVX2)
        return [](const std::uint8_t* src, std::uint8_t* dst, std::size_t length, phrases::RunSpan* runs) {
            return phrases::PassStretchAvx2(Code{}, src, dst, length, runs);
        };
#endif
#if PHRASES_SSE2
    if (path != cvscan::ScanPath::Portable) return phrases::PassStretch<Code, phrases::Sse2Pass>;
#endif
    (void)path;
    return phrases::PassStretch<Code, phrases::PortablePass>;
}

template <class Code>
class PhraseConverter final : public Converter {
public:
    using Words = typename Code::Words;

    // With everyRun, the reference: every run split and weighed by the model, none skipped.
    PhraseConverter(cvscan::ScanPath path, bool everyRun)
        : path_(path), pass_(PassOf<Code>(path)), everyRun_(everyRun) {
        PlaceRun(0);
    }
    // Its run pointers point into its own stores.
    PhraseConverter(const PhraseConverter&) = delete;
    PhraseConverter& operator=(const PhraseConverter&) = delete;

    std::size_t Convert(char* data, std::size_t n, bool final, Findings* findings) override {
        auto* s = reinterpret_cast<std::uint8_t*>(data);
        if (findings != nullptr) return Scan<true>(s, 0, n, final, findings);
        return everyRun_ ? Scan<false>(s, 0, n, final, nullptr) : ScanByStretches(s, n, final);
    }

    // A run kept back is shorter than kPhraseMaxRun pairs, with at most the lead byte of its
    // next pair after it.
    std::size_t MaxCarry() const override { return 2 * kPhraseMaxRun - 1; }

    // A byte that ends no pair also ends every run of hanzi.
    bool CutsAfter(std::uint8_t b) const override { return cvscan::IsResyncByte(Code::kCodePage, b); }

    std::unique_ptr<Converter> Clone() const override {
        return std::make_unique<PhraseConverter>(path_, everyRun_);
    }

private:
    static constexpr bool kGB = cvscan::DirectionOf(Code::kCodePage) == cvscan::Direction::GBtoBIG5;

    // The bytes from pos on, where a scan step begins, stretch by stretch: each of at most
    // kStretch bytes that ends in a byte that no pair holds goes through ConvertStretch; a
    // longer stretch without one goes to Scan up to the next one, and so do the last bytes
    // after the last one (which may have to wait for the next piece).
    std::size_t ScanByStretches(std::uint8_t* s, std::size_t n, bool final) {
        std::size_t pos = 0;
        while (pos < n) {
            const std::size_t limit = std::min(n, pos + kStretch);
            std::size_t cut = limit;
            while (cut > pos && !CutsAfter(s[cut - 1])) --cut;
            if (cut == pos) {
                if (limit == n) return Scan<false>(s, pos, n, final, nullptr);
                std::size_t end = limit;
                while (end < n && !CutsAfter(s[end])) ++end;
                if (end == n) return Scan<false>(s, pos, n, final, nullptr);
                cut = Scan<false>(s, pos, end + 1, true, nullptr);
            } else {
                ConvertStretch(s + pos, cut - pos);
            }
            pos = cut;
        }
        return n;
    }

    // The longest stretch that goes through the first pass: its runs are shorter than
    // kPhraseMaxRun pairs, as it ends in a byte that no pair holds.
    static constexpr std::size_t kStretch = 16384;
    static_assert(kStretch <= 2 * kPhraseMaxRun);  // so are all its runs together

    // The stretch s[0..length), whose last byte no pair holds: every pair in its word-aware
    // form by the first pass, from a copy of its source; then the characters of every run
    // that the pass keeps, one after another in the run stores, and their slots, found over
    // all of them at once (so that the loads of the large word table overlap); then each run
    // split and written in place.
    void ConvertStretch(std::uint8_t* s, std::size_t length) {
        std::memcpy(stretch_.data(), s, length);
        std::memset(stretch_.data() + length, 0, phrases::kPassPadding);
        const std::size_t kept = pass_(stretch_.data(), s, length, runs_.data());
        std::size_t at = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            PlaceRun(at);
            CollectRun(stretch_.data(), runs_[i].begin, length);
            at += PairsOf(runs_[i]);
        }
        PlaceRun(0);
        FindSlots(at);
        at = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            at += PairsOf(runs_[i]);
            EndRun(at);
        }
        at = 0;
        for (std::size_t i = 0; i < kept; ++i) {
            PlaceRun(at);
            SplitAndWrite(s + runs_[i].begin, PairsOf(runs_[i]));
            at += PairsOf(runs_[i]);
        }
        PlaceRun(0);
    }

    // The run that the run functions work on from here: its pairs from pair `at` of the run
    // arrays on (a stretch's kept runs lie there one after another, at most kStretch / 2
    // pairs in all).
    void PlaceRun(std::size_t at) {
        chars_ = charStore_.data() + at;
        source_ = sourceStore_.data() + at;
        second_ = secondStore_.data() + at;
        third_ = thirdStore_.data() + at;
    }

    static std::size_t PairsOf(phrases::RunSpan run) { return (run.end - run.begin) / 2; }

    // Everything outside runs of hanzi goes to the table scan of the code page, which stops
    // at the first pair of a run; a run, once it is known to be whole (followed by a byte
    // that cannot continue it, or by the end of a final buffer, or kPhraseMaxRun pairs long),
    // is split and written by ConvertRun. From pos, where a scan step begins.
    template <bool kCount>
    std::size_t Scan(std::uint8_t* s, std::size_t pos, std::size_t n, bool final, Findings* findings) {
        for (;;) {
            pos = cvscan::ConvertStretch<Code::kCodePage>(s, pos, n, final, kCount ? findings : nullptr,
                                                          Code::IsRunPair, typename Code::PairWords{});
            if (pos + 1 >= n) return pos;  // the end, or a last byte whose partner is in the next piece
            const std::size_t end = CollectRun(s, pos, n);
            const std::size_t pairs = (end - pos) / 2;
            if (!final && pairs < kPhraseMaxRun &&
                (end == n || (end + 1 == n && cvscan::RulesOf(Code::kCodePage).IsLead(s[end]))))
                return pos;  // the run may go on in the next piece
            ConvertRun<kCount>(s + pos, pairs, findings, pos);
            pos = end;
        }
    }

    // Reads the run of hanzi pairs at s + pos (at most kPhraseMaxRun of them, each with its
    // trail byte before n) into chars_ (and source_) and returns where it ends.
    std::size_t CollectRun(const std::uint8_t* s, std::size_t pos, std::size_t n) {
        const std::size_t limit = std::min(n - 1, pos + 2 * kPhraseMaxRun);
        std::size_t end = pos;
        if constexpr (!kGB) {
            for (; end < limit && Code::IsRunPair(s[end], s[end + 1]); end += 2) {
                const auto cell = static_cast<std::uint16_t>(phrasedata::big5::CellIndex(s[end], s[end + 1]));
                source_[(end - pos) / 2] = cell;
                chars_[(end - pos) / 2] = phrasedata::big5::kDense[cell];
            }
            return end;
        } else {
            return CollectGBRun(s, pos, n, limit);
        }
    }

    // CollectRun in code page 936, up to `limit`.
    std::size_t CollectGBRun(const std::uint8_t* s, std::size_t pos, [[maybe_unused]] std::size_t n,
                             std::size_t limit) {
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
            _mm_storeu_si128(reinterpret_cast<__m128i*>(chars_ + (end - pos) / 2), index);
            const std::size_t whole = static_cast<std::uint32_t>(std::countr_zero(~pairMask | 0x10000u)) / 2;
            const std::size_t taken = std::min(whole, (limit - end + 1) / 2);
            end += 2 * taken;
            if (taken < 8) break;
        }
#endif
        // Pair by pair from there: GB2312's hanzi by their index, GBK's as kOtherChar, with
        // their pairs.
        for (; end < limit; end += 2) {
            const std::uint8_t lead = s[end], trail = s[end + 1];
            const std::size_t p = (end - pos) / 2;
            if (Code::IsGB2312Hanzi(lead, trail)) {
                chars_[p] = static_cast<std::uint16_t>(phrasedata::CharIndex(lead, trail));
            } else if (Code::IsGBKHanzi(lead, trail)) {
                chars_[p] = phrasedata::kOtherChar;
                source_[p] = static_cast<std::uint16_t>(lead << 8 | trail);
            } else {
                break;
            }
        }
        return end;
    }

    // Writes the run chars_[0..pairs) at s, whose offset in the buffer is `at`: each
    // character's own form; then, where a word of the run may have a phrase form, the phrase
    // forms of the split of lowest total cost (found right to left as each position's best
    // continuation is known; ties to the longer word); then, where a character that no
    // phrase form covers has several candidates, the one its neighbours choose.
    template <bool kCount>
    void ConvertRun(std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) {
        for (std::size_t p = 0; p < pairs; ++p) PutPair(s + 2 * p, FormAt(Words::kChars[chars_[p]], p));
        FindSlots(pairs);
        EndRun(pairs);
        SplitAndWrite(s, pairs);
        if constexpr (kCount) Count(s, pairs, findings, at);
    }

    // Over the run chars_[0..pairs) at s, written in its characters' own forms, whose slots
    // second_ and third_ hold: the split's forms and the context's choices. The one place that
    // tells whether the run can differ from its characters' own forms: where no word that
    // begins with one of its pairs has a phrase form, and no pair or edge lets the context
    // choose, every split writes the characters' own forms, and the run needs neither the
    // split nor the context.
    void SplitAndWrite(std::uint8_t* s, std::size_t pairs) {
        std::uint64_t slots = 0;
        for (std::size_t p = 0; p < pairs; ++p) slots |= Words::kSlots[second_[p]];
        // A pair of characters beside which the context may choose has the phrase flag too;
        // so does a character that may choose at an edge of the run.
        bool context = false;
        if constexpr (Code::kContext)
            context = ((contextdata::kCharModel[chars_[0]] & contextdata::kLeftEdgeChooses) |
                       (contextdata::kCharModel[chars_[pairs - 1]] & contextdata::kRightEdgeChooses)) != 0;
        if ((slots & phrasedata::kSlotPhrases) != 0 || context || everyRun_) {
            const SplitFound split = Split(pairs);
            if (split.phrases || split.models || everyRun_) WriteWords(s, pairs, split.phrases || everyRun_);
        }
    }

    // The slots of the pairs chars_[0..pairs), read as one sequence (EndRun then clears those
    // that run past a run's end): second_[p] of the characters at p and p + 1, third_[p] of
    // those at p, p + 1 and p + 2, 0 where they begin no word. The loads wait for nothing but
    // the characters (and a third for its second), so that many overlap.
    void FindSlots(std::size_t pairs) {
        for (std::size_t p = 0; p + 1 < pairs; ++p)
            second_[p] = phrasedata::FindChild<Words>(CharChildren(Words::kChars[chars_[p]]), chars_[p + 1]);
        for (std::size_t p = 0; p + 2 < pairs; ++p)
            third_[p] = phrasedata::FindChild<Words>(phrasedata::SlotChildren(Words::kSlots[second_[p]]),
                                                     chars_[p + 2]);
    }

    // Clears the slots that go on past the run that ends before pair `end` of the stores.
    void EndRun(std::size_t end) {
        second_[end - 1] = 0;
        third_[end - 1] = 0;
        if (end >= 2) third_[end - 2] = 0;
    }

    // The own form of the character at p, whose record is `record`: a GB2312 hanzi's
    // record holds it, a GBK one (whose record's form is 0) takes the scan's word; a Big5
    // hanzi's is kPairForms'.
    std::uint16_t FormAt(std::uint64_t record, std::size_t p) const {
        if constexpr (kGB) {
            const std::uint16_t form = phrasedata::CharForm(record);
            if (form != 0) return form;
            return cvscan::detail::PairWord<Code::kCodePage>(static_cast<std::uint8_t>(source_[p] >> 8),
                                                             static_cast<std::uint8_t>(source_[p]));
        }
        return phrasedata::big5::kPairForms[source_[p]];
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
            if (phrasedata::SlotChildren(slot) != 0 && p + 2 < pairs) WeighLonger(p, pairs, choice);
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

    // The words of three characters and more from p, whose first three have the slot
    // third_[p], for as long as the run's characters go on in the trie.
    void WeighLonger(std::size_t p, std::size_t pairs, Choice& choice) const {
        std::uint32_t k = third_[p];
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

    // 一, D2BB.
    static constexpr std::uint16_t kOne = phrasedata::CharIndex(0xD2, 0xBB);

    // The form of the character of several candidates at p, a word of its own after a word
    // of `before` characters; right after the same character, a word of its own or the
    // second of 一 and it (一只只), the form written there: not after a word that merely ends
    // in it (合并并: 合併並); in a transliteration, its form there (格拉哥里).
    void ChooseAt(std::uint8_t* s, std::size_t p, std::size_t pairs, std::uint32_t model,
                  std::size_t before) const {
        const bool repeated =
            p > 0 && chars_[p - 1] == chars_[p] && (before == 1 || (before == 2 && chars_[p - 2] == kOne));
        if (repeated) {
            s[2 * p] = s[2 * p - 2];
            s[2 * p + 1] = s[2 * p - 1];
            return;
        }
        const contextdata::Neighbour left = p == 0 ? contextdata::Neighbour{contextdata::kEdge, false}
                                                   : contextdata::Neighbour{chars_[p - 1], before != 1};
        const contextdata::Neighbour right = p + 1 == pairs
                                                 ? contextdata::Neighbour{contextdata::kEdge, false}
                                                 : contextdata::Neighbour{chars_[p + 1], length_[p + 1] != 1};
        const std::uint16_t named = contextdata::TransliterationForm(chars_, p, pairs);
        PutPair(s + 2 * p, named != 0 ? named : contextdata::ChooseForm(model, left, right));
    }

    // Counts the run's pairs as written: converted, or blank at their offsets.
    void Count(const std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) const {
        std::uint64_t converted = 0;
        for (std::size_t i = 0; i < pairs; ++i) {
            if (s[2 * i] == 0x20 && s[2 * i + 1] == 0x20) {
                const std::uint16_t pair = SourcePair(i);
                findings->AddBlank(at + 2 * i, static_cast<std::uint8_t>(pair >> 8),
                                   static_cast<std::uint8_t>(pair));
            } else {
                ++converted;
            }
        }
        findings->AddConverted(converted);
    }

    // The source pair of the character at p, lead byte high.
    std::uint16_t SourcePair(std::size_t p) const {
        const bool own = kGB && chars_[p] == phrasedata::kOtherChar;
        const std::uint16_t cell = kGB ? chars_[p] : source_[p];
        if (own) return source_[p];
        return static_cast<std::uint16_t>(Code::LeadOf(cell) << 8 | Code::TrailOf(cell));
    }

    static void PutPair(std::uint8_t* pair, std::uint16_t form) {
        pair[0] = static_cast<std::uint8_t>(form >> 8);
        pair[1] = static_cast<std::uint8_t>(form & 0xFF);
    }

    // The run's characters (and room for the last eight read at once); their source: in
    // Big5 their cells, in GB2312 the pairs of those numbered kOtherChar; the slots of their
    // words of two and of three characters. Of the run placed (PlaceRun) in the stores.
    std::uint16_t* chars_;
    std::uint16_t* source_;
    std::uint32_t* second_;
    std::uint32_t* third_;
    std::array<std::uint16_t, kPhraseMaxRun + 8> charStore_;
    std::array<std::uint16_t, kPhraseMaxRun> sourceStore_;
    std::array<std::uint32_t, kPhraseMaxRun> secondStore_;
    std::array<std::uint32_t, kPhraseMaxRun> thirdStore_;
    // Of the run's split.
    std::array<std::int32_t, kPhraseMaxRun + 2> best_;
    std::array<std::uint8_t, kPhraseMaxRun> length_;
    std::array<std::uint32_t, kPhraseMaxRun> slot_;
    // A stretch's source, with the zero bytes after it that the first pass reads; the runs
    // that it keeps (at most one every three bytes).
    std::array<std::uint8_t, kStretch + phrases::kPassPadding> stretch_;
    std::array<phrases::RunSpan, kStretch / 3 + 1> runs_;
    cvscan::ScanPath path_;
    PassFunction pass_;
    bool everyRun_;
};

}  // namespace

#ifdef PHRASES_PLAIN_TWIN
// The tests' and the fuzz target's second build of this file, with the portable steps
// alone (CVSCAN_PORTABLE): the plain twin that the fast steps are checked against.
namespace plain {
#endif

namespace {
std::unique_ptr<Converter> Make(cvscan::Direction direction, cvscan::ScanPath path, bool everyRun) {
    if (direction == cvscan::Direction::BIG5toGB)
        return std::make_unique<PhraseConverter<Big5Code>>(path, everyRun);
    return std::make_unique<PhraseConverter<GBCode>>(path, everyRun);
}
}  // namespace

std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction, cvscan::ScanPath path) {
    return Make(direction, path, false);
}

std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction) {
    return Make(direction, cvscan::ChosenPath(), false);
}

std::unique_ptr<Converter> MakeReferencePhraseConverter(cvscan::Direction direction) {
    return Make(direction, cvscan::ChosenPath(), true);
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
