// The word-aware converter's first pass over a stretch of text that ends in a byte that no
// pair holds: it finds the pairs as the table scan does (64 bytes at a time, by the rules of
// the code page), writes each in its word-aware form (PairForms), and keeps the runs of hanzi
// that the split or the context may write otherwise, by the run filter of the word data and
// the context's edge flags. Every other run is then done: its characters' own forms are what
// every split of it writes. Reads constant data only; safe from any thread.
#pragma once

#include "PhraseCodes.h"
#include "PhraseLookup.h"
#include "ScanWindow.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace cvconvert::phrases {
// The steps of each build in a namespace of their own (see PhraseLookup.h).
#if PHRASES_SSE2
inline namespace sse2 {
#else
inline namespace portable {
#endif

// The bytes a pass reads: windows of 64, and the byte after each.
inline constexpr std::size_t kPassWindow = cvscan::detail::kWindow;
// Zero bytes after a stretch's source, for the last window and the bytes after it.
inline constexpr std::size_t kPassPadding = kPassWindow + 8;

// A run that the pass keeps: the offsets of its first pair and of the byte after its last.
struct RunSpan {
    std::uint32_t begin;
    std::uint32_t end;
};

// How a pass reads a window, by the instructions at hand: Bits(p, range), bit i set where
// p[i] of the 64 bytes from p lies in the range (empty or not). The portable steps, here for every build; the
// SSE2 steps where the compiler targets SSE2; the AVX2 steps in StretchPassAvx2.cpp.
struct PortablePass {
    static std::uint64_t Bits(const std::uint8_t* p, cvscan::ByteRange range) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < kPassWindow; ++i) bits |= std::uint64_t{range.Holds(p[i])} << i;
        return bits;
    }
};

#if PHRASES_SSE2
struct Sse2Pass {
    // Each byte less the range's first against its span, unsigned.
    static std::uint64_t Bits(const std::uint8_t* p, cvscan::ByteRange range) {
        if (range.Empty()) return 0;
        const __m128i first = _mm_set1_epi8(static_cast<char>(range.first));
        const __m128i span = _mm_set1_epi8(static_cast<char>(range.last - range.first));
        std::uint64_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i offset =
                _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), first);
            const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
            bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(in))} << (16 * i);
        }
        return bits;
    }
};
#endif

// Whether the Bloom filter of threes of the word set holds `key`: the word turned so that
// each of the key's two bits comes to bit 0, the two turns and-ed.
template <class Words>
inline bool AskThree(std::uint64_t key) {
    const phrasedata::FilterProbe probe = phrasedata::ProbeOf<Words::kFilterBits>(key);
    const std::uint64_t word = Words::kFilter[probe.word];
    return (std::rotr(word, static_cast<int>(probe.first)) & std::rotr(word, static_cast<int>(probe.second)) &
            1) != 0;
}

// What a pass knows of the pairs of a window, as bit masks of their first bytes.
struct WindowPairs {
    std::uint64_t starts;  // every pair
    std::uint64_t run;     // the run pairs
    std::uint64_t held;    // the filter holds the pair and the pair before it (of any kind)
    std::uint64_t longer;  // they begin longer words that it holds
    std::uint64_t after;   // bit 0 or 1: a run pair begins at the window's first or second byte after it
};

// The runs of a stretch that the pass keeps, window after window: from the window's pairs,
// those that go on from a run pair right before them, the first and the last pair of each run
// (the context's edges). A pair that goes on and that the filter holds with the pair before
// (or, where these begin longer words, with the two before), or a run's edge pair that lets
// the context choose, marks its run. Only a window with a mark, or inside a marked run, looks
// for the runs' ends.
template <class Code>
class RunMarker {
public:
    explicit RunMarker(RunSpan* runs) : runs_(runs) {}

    // The window at p, at offset `at` of the stretch (whose next 2 bytes exist): `pairs`, and
    // edges(firsts, lasts), the masks of the runs' first and last pairs, gives those whose
    // character lets the context choose at that edge (kLeftEdge, kRightEdge).
    template <class Edges>
    void Window(const std::uint8_t* p, std::uint32_t at, const WindowPairs& pairs, Edges edges) {
        using Words = typename Code::Words;
        const std::uint64_t run = pairs.run;
        // A pair at bit 62 or 63 goes on into the next window, at its bit 0 or 1.
        const std::uint64_t goesOn = run & (run << 2 | lastRun_ >> 62);
        const std::uint64_t firsts = run & ~goesOn;
        const std::uint64_t lasts = run & ~(run >> 2 | pairs.after << 62);
        std::uint64_t marks = pairs.held & goesOn;
        const std::uint64_t longer = pairs.longer & goesOn;
        for (std::uint64_t left = goesOn & (longer << 2 | lastLonger_ >> 62); left != 0; left &= left - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(left));
            marks |= std::uint64_t{AskThree<Words>(phrasedata::ThreeKey(p + i - 4))} << i;
        }
        if constexpr (Code::kContext) marks |= edges(firsts, lasts);
        lastRun_ = run;
        lastLonger_ = longer;
        if ((marks | static_cast<std::uint64_t>(openMarked_)) != 0) {
            // Each run that ends in this window, in order, kept where it holds a mark (the
            // first also where it is the marked run that went on from before).
            std::uint64_t unseen = firsts;
            for (std::uint64_t left = lasts; left != 0; left &= left - 1) {
                const auto e = static_cast<unsigned>(std::countr_zero(left));
                const std::uint64_t upTo = e == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << e) - 1;
                const std::uint64_t first = unseen & upTo;
                const bool began = first != 0;
                if ((marks & upTo) != 0 || (!began && openMarked_))
                    runs_[kept_++] = {
                        began ? at + 63 - static_cast<unsigned>(std::countl_zero(first)) : openBegin_,
                        at + e + 2};
                marks &= ~upTo;
                unseen &= ~upTo;
                openMarked_ = false;
            }
            // What goes on into the next window: marked where it holds a mark here.
            openMarked_ = ((run & ~lasts) >> 62 != 0) && (openMarked_ || marks != 0);
        }
        if (firsts != 0) openBegin_ = at + 63 - static_cast<unsigned>(std::countl_zero(firsts));
    }

    // How many runs were kept.
    std::size_t Kept() const { return kept_; }

private:
    RunSpan* runs_;
    std::size_t kept_ = 0;
    std::uint64_t lastRun_ = 0, lastLonger_ = 0;  // of the window before
    // The run that goes on past the window before: where it began, and whether it is marked.
    std::uint32_t openBegin_ = 0;
    bool openMarked_ = false;
};

// Converts the stretch src[0..length) into dst[0..length) (src holds kPassPadding zero bytes
// more; dst holds the same bytes, or is src): every pair in its word-aware form, every other
// byte as it is. Writes the runs that may change to `runs`, which has room for one every
// three bytes, and returns how many. The stretch begins where a scan step begins and ends
// with a byte that no pair holds, which ends every run. By the steps of Path, window by
// window: each pair, as its entry is read, asks the filter about itself and the pair before.
template <class Code, class Path>
std::size_t PassStretch(const std::uint8_t* src, std::uint8_t* dst, std::size_t length, RunSpan* runs) {
    using Words = typename Code::Words;
    constexpr cvscan::PairRules kRules = cvscan::RulesOf(Code::kCodePage);
    const std::uint64_t* forms = PairFormsOf<Code>().entries.data();
    cvscan::detail::PairFinder finder;
    RunMarker<Code> marker(runs);
    std::uint64_t before = 0;  // the entry of the last pair before
    for (std::size_t w = 0; w < length; w += kPassWindow) {
        const std::uint8_t* p = src + w;
        const cvscan::detail::WindowMasks masks = {
            Path::Bits(p, kRules.lead), Path::Bits(p, kRules.lowTrail) | Path::Bits(p, kRules.highTrail)};
        WindowPairs pairs{finder.Starts(masks, kRules.IsTrail(p[kPassWindow])), 0, 0, 0, 0};
        std::uint64_t seen = 0;  // the entries or-ed
        for (std::uint64_t left = pairs.starts; left != 0; left &= left - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(left));
            const std::uint64_t entry = forms[PairForms::ValueAt(p + i)];
            PairForms::Store(dst + w + i, entry);
            seen |= entry;
            const std::uint64_t cell = PairForms::Ask<Words>(before, entry);
            pairs.held |= (cell & 1) << i;
            pairs.longer |= (cell >> 1) << i;
            before = entry;
        }
        // The run pairs, by their lead bytes; pair by pair where one of them does not tell.
        pairs.run = pairs.starts & (Path::Bits(p, Code::kRunLeads[0]) | Path::Bits(p, Code::kRunLeads[1]));
        if ((seen & PairForms::kOddRun) != 0) {
            pairs.run = 0;
            for (std::uint64_t left = pairs.starts; left != 0; left &= left - 1) {
                const auto i = static_cast<std::size_t>(std::countr_zero(left));
                pairs.run |= std::uint64_t{(forms[PairForms::ValueAt(p + i)] & PairForms::kRunPair) != 0}
                             << i;
            }
        }
        const auto runAt = [forms](const std::uint8_t* q) -> std::uint64_t {
            return (forms[PairForms::ValueAt(q)] & PairForms::kRunPair) != 0;
        };
        pairs.after = runAt(p + kPassWindow) | runAt(p + kPassWindow + 1) << 1;
        marker.Window(p, static_cast<std::uint32_t>(w), pairs,
                      [&](std::uint64_t firsts, std::uint64_t lasts) {
                          std::uint64_t marks = 0;
                          if ((seen & PairForms::kAnyEdge) == 0) return marks;
                          for (std::uint64_t left = firsts | lasts; left != 0; left &= left - 1) {
                              const auto i = static_cast<std::size_t>(std::countr_zero(left));
                              const std::uint64_t entry = forms[PairForms::ValueAt(p + i)];
                              const std::uint64_t bit = std::uint64_t{1} << i;
                              if (((firsts & bit) != 0 && (entry & PairForms::kLeftEdge) != 0) ||
                                  ((lasts & bit) != 0 && (entry & PairForms::kRightEdge) != 0))
                                  marks |= bit;
                          }
                          return marks;
                      });
    }
    return marker.Kept();
}

}  // namespace sse2 or portable

#if PHRASES_SSE2 && CVSCAN_X86_PATHS
// PassStretch by the AVX2 steps, for processors with AVX2, BMI1, BMI2 and POPCNT
// (StretchPassAvx2.cpp): to be called only where the scan takes its AVX2 path.
std::size_t PassStretchAvx2(GBCode, const std::uint8_t* src, std::uint8_t* dst, std::size_t length,
                            RunSpan* runs);
std::size_t PassStretchAvx2(Big5Code, const std::uint8_t* src, std::uint8_t* dst, std::size_t length,
                            RunSpan* runs);
// The pass by the AVX-512 steps (StretchPassAvx512.cpp), the same contract: to be called
// only where the scan takes its AVX-512 path.
std::size_t PassStretchAvx512(GBCode, const std::uint8_t* src, std::uint8_t* dst, std::size_t length,
                              RunSpan* runs);
std::size_t PassStretchAvx512(Big5Code, const std::uint8_t* src, std::uint8_t* dst, std::size_t length,
                              RunSpan* runs);
#endif
}  // namespace cvconvert::phrases
