#include "PhraseConverter.h"

#include "Cvcode.h"
#include "PhraseData.h"

#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvconvert {
namespace {

using phrasedata::kChars;
using phrasedata::kNodeChars;
using phrasedata::kNodes;

constexpr std::uint16_t kBlank = 0x2020;

constexpr bool IsHanziLead(std::uint8_t b) { return b >= 0xB0 && b <= 0xF7; }
constexpr bool IsTrail(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

inline std::uint64_t LoadWord(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// The node among [lo, hi) for character c, or kNodeCount (a node of no word and no
// children). A long list is halved, without branches, down to a window of kWindow nodes,
// which is compared with c at once (the nodes end in kWindow spare ones, so that a window
// may run past the last node).
constexpr std::uint32_t kWindow = phrasedata::kNodePadding;

inline std::uint32_t FindChild(std::uint32_t lo, std::uint32_t hi, std::uint32_t c) {
    std::uint32_t length = hi - lo;
    while (length > kWindow) {
        const std::uint32_t half = length / 2;
        lo = kNodeChars[lo + half - 1] < c ? lo + half : lo;
        length -= half;
    }
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi16(static_cast<short>(c));
    const auto* at = reinterpret_cast<const __m128i*>(kNodeChars + lo);
    const auto low = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(at), key)));
    const auto high =
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_loadu_si128(at + 1), key)));
    const std::uint32_t found =
        (low | (high << 16)) & static_cast<std::uint32_t>((std::uint64_t{1} << (2 * length)) - 1);
    return found != 0 ? lo + static_cast<std::uint32_t>(std::countr_zero(found)) / 2 : phrasedata::kNodeCount;
#else
    for (const std::uint32_t end = lo + length; lo < end; ++lo)
        if (kNodeChars[lo] == c) return lo;
    return phrasedata::kNodeCount;
#endif
}

// The node of the word beginning with characters c, c2, or kNodeCount: among all of c's
// second level, or among the bucket of c2 where c has buckets.
inline std::uint32_t FindSecond(std::uint32_t c, std::uint32_t c2) {
    const phrasedata::CharEntry& e = kChars[c];
    const bool bucketed = e.buckets != phrasedata::kNoBuckets;
    const std::uint16_t* bucket =
        phrasedata::kBuckets + (bucketed ? e.buckets : 0) + (c2 >> phrasedata::kBucketShift);
    const std::uint32_t lo = e.firstChild + (bucketed ? bucket[0] : 0);
    const std::uint32_t hi = bucketed ? e.firstChild + bucket[1] : kChars[c + 1].firstChild;
    return FindChild(lo, hi, c2);
}

class PhraseConverter final : public Converter {
public:
    PhraseConverter()
        : chars_(kPhraseMaxRun),
          best_(kPhraseMaxRun + 1),
          length_(kPhraseMaxRun),
          node_(kPhraseMaxRun),
          second_(kPhraseMaxRun) {}

    std::size_t Convert(char* data, std::size_t n, bool final, Findings* findings) override {
        auto* s = reinterpret_cast<std::uint8_t*>(data);
        return findings == nullptr ? Scan<false>(s, n, final, nullptr) : Scan<true>(s, n, final, findings);
    }

    // A run kept back is shorter than kPhraseMaxRun pairs, with at most the lead byte of its
    // next pair after it.
    std::size_t MaxCarry() const override { return 2 * kPhraseMaxRun - 1; }

    // A byte that ends no pair also ends every run of hanzi.
    bool CutsAfter(std::uint8_t b) const override {
        return cvscan::IsResyncByte(cvscan::Direction::GBtoBIG5, b);
    }

    std::unique_ptr<Converter> Clone() const override { return std::make_unique<PhraseConverter>(); }

private:
    // The table scan's steps outside runs of hanzi; a run, once it is known to be whole
    // (followed by a byte that cannot continue it, or by the end of a final buffer, or
    // kPhraseMaxRun pairs long), is split and written by ConvertRun.
    template <bool kCount>
    std::size_t Scan(std::uint8_t* s, std::size_t n, bool final, Findings* findings) {
        std::size_t pos = 0;
        while (pos < n) {
            // Eight bytes below 0x80 at a time: they begin no pair and count as nothing.
            while (pos + 8 <= n && (LoadWord(s + pos) & 0x8080808080808080ull) == 0) pos += 8;
            if (pos == n) break;
            const std::uint8_t lead = s[pos];
            if (lead < 0xA1 || lead > 0xF7) {  // begins no pair
                if (kCount && lead >= 0x80) findings->AddPassed(pos, lead);
                ++pos;
                continue;
            }
            if (pos + 1 == n && !final) break;  // the partner is in the next piece
            const std::uint8_t trail = pos + 1 < n ? s[pos + 1] : 0x00;
            if (!IsTrail(trail)) {
                if (kCount) findings->AddPassed(pos, lead);
                ++pos;
                continue;
            }
            if (!IsHanziLead(lead)) {  // a symbol: the table's pair
                Put<kCount>(s + pos, GBOrder[cvscan::GBPairOffset(lead, trail)], findings, pos);
                pos += 2;
                continue;
            }
            std::size_t end = pos;
            std::size_t pairs = 0;
            while (pairs < kPhraseMaxRun && end + 1 < n && IsHanziLead(s[end]) && IsTrail(s[end + 1])) {
                chars_[pairs++] = static_cast<std::uint16_t>(phrasedata::CharIndex(s[end], s[end + 1]));
                end += 2;
            }
            if (!final && pairs < kPhraseMaxRun && (end == n || (end + 1 == n && IsHanziLead(s[end]))))
                break;  // the run may go on in the next piece
            ConvertRun<kCount>(s + pos, pairs, findings, pos);
            pos = end;
        }
        return pos;
    }

    // Splits chars_[0..pairs) by the lowest total cost, right to left as each position's best
    // continuation is known (ties to the longer word), then writes each word's form over the
    // run at s, whose offset in the buffer is `at`.
    template <bool kCount>
    void ConvertRun(std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) {
        constexpr std::int32_t kNoWordCost = 1 << 30;
        // First the second-level node of every position, in a pass whose loads do not wait for
        // each other; then the split, which finds those nodes in the cache.
        for (std::size_t p = 0; p + 1 < pairs; ++p) {
            second_[p] = FindSecond(chars_[p], chars_[p + 1]);
            __builtin_prefetch(kNodes + second_[p]);
        }
        second_[pairs - 1] = phrasedata::kNodeCount;
        best_[pairs] = 0;
        for (std::size_t p = pairs; p-- > 0;) {
            std::int32_t bestCost = phrasedata::kCharCost[chars_[p]] + best_[p + 1];
            std::uint32_t length = 1;
            std::uint32_t bestNode = 0;
            std::uint32_t k = second_[p];
            for (std::size_t q = p + 2; k != phrasedata::kNodeCount; ++q) {
                const std::uint16_t node = kNodes[k];
                const std::uint32_t wordCost = phrasedata::NodeCost(node);
                const std::int32_t cost =
                    (wordCost == phrasedata::kNoWord ? kNoWordCost : static_cast<std::int32_t>(wordCost)) +
                    best_[q];
                const bool better = cost <= bestCost;
                bestCost = better ? cost : bestCost;
                length = better ? static_cast<std::uint32_t>(q - p) : length;
                bestNode = better ? k : bestNode;
                if ((node & phrasedata::kHasChildren) == 0 || q >= pairs) break;
                k = FindChild(phrasedata::kNodeFirstChild[k], phrasedata::kNodeFirstChild[k + 1], chars_[q]);
            }
            best_[p] = bestCost;
            length_[p] = static_cast<std::uint8_t>(length);
            node_[p] = bestNode;
        }
        for (std::size_t p = 0; p < pairs;) {
            const std::size_t length = length_[p];
            if (length > 1 && (kNodes[node_[p]] & phrasedata::kHasPhrase) != 0) {
                const std::uint16_t* form =
                    phrasedata::kPhraseForms +
                    phrasedata::kPhraseFormStart[phrasedata::kNodePhrase[node_[p]] - 1];
                for (std::size_t i = 0; i < length; ++i)
                    Put<kCount>(s + 2 * (p + i), form[i], findings, at + 2 * (p + i));
            } else {
                for (std::size_t i = p; i < p + length; ++i)
                    Put<kCount>(s + 2 * i, phrasedata::kCharForm[chars_[i]], findings, at + 2 * i);
            }
            p += length;
        }
    }

    template <bool kCount>
    static void Put(std::uint8_t* pair, std::uint16_t form, Findings* findings, std::size_t at) {
        if constexpr (kCount) {
            if (form == kBlank)
                findings->AddBlank(at, pair[0], pair[1]);
            else
                findings->AddConverted(1);
        }
        pair[0] = static_cast<std::uint8_t>(form >> 8);
        pair[1] = static_cast<std::uint8_t>(form & 0xFF);
    }

    std::vector<std::uint16_t> chars_;   // the run's characters
    std::vector<std::int32_t> best_;     // the lowest cost of the rest of the run from each position
    std::vector<std::uint8_t> length_;   // the length of the first word of that split
    std::vector<std::uint32_t> node_;    // the node of that word, when it is longer than one character
    std::vector<std::uint32_t> second_;  // the node of the characters at each position and the next
};

}  // namespace

std::unique_ptr<Converter> MakePhraseConverter() { return std::make_unique<PhraseConverter>(); }

std::size_t PhraseDataBytes() { return phrasedata::kDataBytes; }

}  // namespace cvconvert
