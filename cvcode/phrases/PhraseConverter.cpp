#include "PhraseConverter.h"

#include "Cvcode.h"
#include "PhraseData.h"

#include <algorithm>
#include <vector>

namespace cvconvert {
namespace {

using phrasedata::kChars;
using phrasedata::kNodeChars;
using phrasedata::kNodes;

constexpr std::uint16_t kBlank = 0x2020;
constexpr std::uint32_t kNotFound = 0xFFFFFFFF;

constexpr bool IsHanziLead(std::uint8_t b) { return b >= 0xB0 && b <= 0xF7; }
constexpr bool IsTrail(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// The node among [lo, hi) for character c, or kNotFound. Most nodes have a few children, which
// a straight scan finds fastest; the long lists (the second characters of common words) are
// searched by halves.
inline std::uint32_t FindChild(std::uint32_t lo, std::uint32_t hi, std::uint16_t c) {
    if (hi - lo > 12) {
        const std::uint16_t* at = std::lower_bound(kNodeChars + lo, kNodeChars + hi, c);
        return at != kNodeChars + hi && *at == c ? static_cast<std::uint32_t>(at - kNodeChars) : kNotFound;
    }
    for (; lo < hi; ++lo) {
        if (kNodeChars[lo] >= c) return kNodeChars[lo] == c ? lo : kNotFound;
    }
    return kNotFound;
}

class PhraseConverter final : public Converter {
public:
    PhraseConverter()
        : chars_(kPhraseMaxRun), best_(kPhraseMaxRun + 1), length_(kPhraseMaxRun), phrase_(kPhraseMaxRun) {}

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
    // kPhraseMaxRun pairs long), is split and converted by ConvertRun.
    template <bool kCount>
    std::size_t Scan(std::uint8_t* s, std::size_t n, bool final, Findings* findings) {
        std::size_t pos = 0;
        while (pos < n) {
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
    // run at s.
    template <bool kCount>
    void ConvertRun(std::uint8_t* s, std::size_t pairs, Findings* findings, std::size_t at) {
        best_[pairs] = 0;
        for (std::size_t p = pairs; p-- > 0;) {
            const std::uint16_t c = chars_[p];
            std::int32_t bestCost = kChars[c].cost + best_[p + 1];
            std::uint8_t length = 1;
            std::uint16_t phrase = 0;
            std::uint32_t lo = kChars[c].firstChild;
            std::uint32_t hi = kChars[c + 1].firstChild;
            for (std::size_t q = p + 1; q < pairs && lo < hi; ++q) {
                const std::uint32_t k = FindChild(lo, hi, chars_[q]);
                if (k == kNotFound) break;
                const phrasedata::Node& node = kNodes[k];
                if (node.cost != phrasedata::kNoWord) {
                    const std::int32_t cost = node.cost + best_[q + 1];
                    if (cost <= bestCost) {
                        bestCost = cost;
                        length = static_cast<std::uint8_t>(q + 1 - p);
                        phrase = node.phrase;
                    }
                }
                lo = node.firstChild;
                hi = kNodes[k + 1].firstChild;
            }
            best_[p] = bestCost;
            length_[p] = length;
            phrase_[p] = phrase;
        }
        for (std::size_t p = 0; p < pairs;) {
            const std::size_t length = length_[p];
            if (phrase_[p] != 0) {
                const std::uint16_t* form =
                    phrasedata::kPhraseForms + phrasedata::kPhraseFormStart[phrase_[p] - 1];
                for (std::size_t i = 0; i < length; ++i)
                    Put<kCount>(s + 2 * (p + i), form[i], findings, at + 2 * (p + i));
            } else {
                for (std::size_t i = p; i < p + length; ++i)
                    Put<kCount>(s + 2 * i, kChars[chars_[i]].form, findings, at + 2 * i);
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
    std::vector<std::uint16_t> phrase_;  // its phrase form, 0 for its characters' forms
};

}  // namespace

std::unique_ptr<Converter> MakePhraseConverter() { return std::make_unique<PhraseConverter>(); }

std::size_t PhraseDataBytes() { return phrasedata::kDataBytes; }

}  // namespace cvconvert
