// The word-aware converter's first pass by the AVX-512 steps, for processors with AVX-512 F,
// BW, VL, VBMI and VBMI2, BMI1, BMI2 and POPCNT (the scan's AVX-512 path's, and taken where
// the scan takes it). As that path converts pairs, a chunk of windows at a time in three
// passes: the first finds every window's pairs and queues their raw words (vpcompressb); the
// second reads each queued pair's entry in one plain loop, without a branch that depends on
// the text: its form, and the filter's answer about it and the pair before it, with its
// context edges; the third puts the forms in their places (vpexpandb) and gives
// the run marker each window's pairs with those answers in their places (pdep). A stretch
// with a pair whose lead byte does not tell whether it is a run pair (kOddRun, seldom any)
// goes through the window-by-window pass instead.
//
// Every function here is compiled for these instructions and runs only once the processor
// is known to have them; the entry points take the passes in whole (flatten).
#include "Avx512PairBytes.h"
#include "StretchPass.h"

#if PHRASES_SSE2 && CVSCAN_X86_PATHS
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstring>

#define PHRASES_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace cvconvert::phrases {
namespace {

// The windows of a chunk: its queues stay within the first level of the cache.
constexpr std::size_t kChunkWindows = 64;

// Bit i set when byte i of `v` lies in `range` (empty or not).
PHRASES_AVX512 inline std::uint64_t Within(__m512i v, cvscan::ByteRange range) {
    if (range.Empty()) return 0;
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(range.first))),
                                  _mm512_set1_epi8(static_cast<char>(range.last - range.first)));
}

// The steps of the window-by-window pass (PassStretch).
struct Avx512Pass {
    PHRASES_AVX512 static std::uint64_t Bits(const std::uint8_t* p, cvscan::ByteRange range) {
        return Within(_mm512_loadu_si512(p), range);
    }
};

// The pairs that begin in the window of `bytes` (`after`: the window loaded one byte on),
// after those of the windows before (`finder`).
template <class Code>
PHRASES_AVX512 inline std::uint64_t WindowStarts(cvscan::detail::PairFinder& finder, __m512i bytes,
                                                 __m512i after) {
    constexpr cvscan::PairRules kRules = cvscan::RulesOf(Code::kCodePage);
    return finder.Starts(Within(bytes, kRules.lead),
                         Within(after, kRules.highTrail) | Within(after, kRules.lowTrail));
}

// Of the window's pairs `starts`, the run pairs, by their lead bytes (exact where no pair is
// kOddRun).
template <class Code>
PHRASES_AVX512 inline std::uint64_t RunPairs(__m512i bytes, std::uint64_t starts) {
    return starts & (Within(bytes, Code::kRunLeads[0]) | Within(bytes, Code::kRunLeads[1]));
}

// Of the filter's cells of a window's pairs as PairForms::Asked reads them (those of `live`),
// in the places of the pairs, `starts`: with `bit` 1 or 2, the answer's bit where the cell is
// the row's; with 4 or 8, the edge flag of the pair before (so read one on, at the next pair).
PHRASES_AVX512 inline std::uint64_t AnswerBits(__m512i asked, int bit, std::uint64_t live,
                                               std::uint64_t starts) {
    std::uint64_t lanes = _mm512_test_epi16_mask(asked, _mm512_set1_epi16(static_cast<short>(bit)));
    if (bit < 4) lanes &= _mm512_cmplt_epu16_mask(asked, _mm512_set1_epi16(16));
    return _pdep_u64(lanes & live, starts);
}

// The forms of the `count` pairs queued (converted) and the filter's cells of each and the
// pair before it as read (asked), from `before`, the entry of the pair before the first,
// which becomes that of the last; returns the entries or-ed. The loads of the tables are
// plain loads, a block of pairs at a time, and the arithmetic between them is done eight
// pairs at once: the entries first, then from each and the one before it the cell to read,
// then the cells, then what was read of them. `queued` holds 4 words more than `count`.
template <class Code>
PHRASES_AVX512 __attribute__((noinline)) std::uint64_t ReadEntries(const std::uint16_t* queued,
                                                                   std::size_t count,
                                                                   std::uint16_t* converted,
                                                                   std::uint16_t* asked,
                                                                   std::uint64_t& before) {
    using Words = typename Code::Words;
    constexpr std::size_t kBlock = 256;
    const std::uint64_t* forms = PairFormsOf<Code>().entries.data();
    // entries[0] is the entry before the block's first; room for the eight lanes of its last.
    alignas(64) std::uint64_t entries[kBlock + 8];
    alignas(64) std::uint32_t cellAt[kBlock + 8];
    alignas(64) std::uint16_t rowNumber[kBlock + 32];
    alignas(64) std::uint16_t cells[kBlock + 32];
    __m512i seen = _mm512_setzero_si512();
    entries[0] = before;
    for (std::size_t at = 0; at < count; at += kBlock) {
        const std::size_t n = std::min(kBlock, count - at);
        for (std::size_t i = 0; i < n; i += 4) {
            std::uint64_t raw;
            std::memcpy(&raw, queued + at + i, sizeof raw);
            // An empty asm that keeps the compiler from making vector code of the loop (a
            // gather): slower than these plain loads.
            __asm__("" : "+r"(raw));
            entries[i + 1] = forms[raw & 0xFFFF];
            entries[i + 2] = forms[raw >> 16 & 0xFFFF];
            entries[i + 3] = forms[raw >> 32 & 0xFFFF];
            entries[i + 4] = forms[raw >> 48];
        }
        // (The shifts and narrowings in their masked forms, every lane set: GCC 12 warns of an
        // undefined operand in the plain ones.)
        const __m512i columnMask = _mm512_set1_epi64((1u << phrasedata::kPairColumnBits) - 1);
        for (std::size_t i = 0; i < n; i += 8) {
            const __mmask8 live = static_cast<__mmask8>(
                _bzhi_u32(0xFF, static_cast<unsigned>(std::min<std::size_t>(n - i, 8))));
            const __m512i entry = _mm512_maskz_loadu_epi64(live, entries + i + 1);
            const __m512i row =
                _mm512_maskz_srli_epi64(0xFF, _mm512_loadu_si512(entries + i), PairForms::kRowShift);
            seen = _mm512_or_si512(seen, entry);
            _mm_mask_storeu_epi16(converted + at + i, live, _mm512_maskz_cvtepi64_epi16(0xFF, entry));
            const __m512i column =
                _mm512_and_si512(_mm512_maskz_srli_epi64(0xFF, entry, PairForms::kColumnShift), columnMask);
            const __m512i cell = _mm512_add_epi64(_mm512_and_si512(row, _mm512_set1_epi64(0xFFFF)), column);
            _mm256_store_si256(reinterpret_cast<__m256i*>(cellAt + i),
                               _mm512_maskz_cvtepi64_epi32(0xFF, cell));
            _mm_store_si128(reinterpret_cast<__m128i*>(rowNumber + i),
                            _mm512_maskz_cvtepi64_epi16(0xFF, _mm512_maskz_srli_epi64(0xFF, row, 16)));
        }
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t index = cellAt[i];
            __asm__("" : "+r"(index));
            cells[i] = Words::kPairCells[index];
        }
        for (std::size_t i = 0; i < n; i += 32) {
            const __mmask32 live = _bzhi_u32(~0u, static_cast<unsigned>(std::min<std::size_t>(n - i, 32)));
            _mm512_mask_storeu_epi16(
                asked + at + i, live,
                _mm512_xor_si512(_mm512_loadu_si512(cells + i), _mm512_loadu_si512(rowNumber + i)));
        }
        entries[0] = entries[n];
    }
    before = entries[0];
    alignas(64) std::uint64_t lanes[8];
    _mm512_store_si512(lanes, seen);
    std::uint64_t all = 0;
    for (const std::uint64_t lane : lanes) all |= lane;
    return all;
}

template <class Code>
PHRASES_AVX512 std::size_t PassInChunks(const std::uint8_t* src, std::uint8_t* dst, std::size_t length,
                                        RunSpan* runs) {
    // Each window stores 32 words from where the one before ended, its own first; the
    // filter's cells as read (PairForms::Asked), one more for the edge flags of the last.
    alignas(64) std::uint16_t queued[(kChunkWindows + 1) * 32];
    alignas(64) std::uint16_t converted[(kChunkWindows + 1) * 32];
    alignas(64) std::uint16_t asked[(kChunkWindows + 1) * 32 + 1];
    std::uint64_t startsOf[kChunkWindows];
    // The run pairs of each window, and of the first window after the chunk.
    std::uint64_t runsOf[kChunkWindows + 1];
    const __m512i interleaved = _mm512_load_si512(cvscan::detail::kInterleaved.data());
    const __m512i firstBytes = _mm512_load_si512(cvscan::detail::kFirstBytes.data());
    const __m512i secondBytes = _mm512_load_si512(cvscan::detail::kSecondBytes.data());

    cvscan::detail::PairFinder finder;
    RunMarker<Code> marker(runs);
    std::uint64_t before = 0;  // the entry of the last pair before
    // The second byte of the last pair of the window before, where it takes the next
    // window's first byte (pending 1).
    __m512i pendingTrail = _mm512_setzero_si512();
    std::uint64_t pending = 0;
    const std::size_t all = (length + kPassWindow - 1) / kPassWindow;
    for (std::size_t chunk = 0; chunk < all; chunk += kChunkWindows) {
        const std::size_t windows = std::min(kChunkWindows, all - chunk);
        std::size_t queue = 0;
        for (std::size_t w = 0; w < windows; ++w) {
            const std::uint8_t* p = src + (chunk + w) * kPassWindow;
            const __m512i bytes = _mm512_loadu_si512(p);
            const __m512i after = _mm512_loadu_si512(p + 1);
            const std::uint64_t starts = WindowStarts<Code>(finder, bytes, after);
            startsOf[w] = starts;
            runsOf[w] = RunPairs<Code>(bytes, starts);
            _mm512_storeu_si512(queued + queue, _mm512_permutex2var_epi8(
                                                    _mm512_maskz_compress_epi8(starts, bytes), interleaved,
                                                    _mm512_maskz_compress_epi8(starts, after)));
            queue += static_cast<std::size_t>(std::popcount(starts));
        }

        // The next chunk's first window, from a copy of the finder, for the ends of the runs
        // of this one's last (the zero bytes after the stretch begin none).
        runsOf[windows] = 0;
        if (chunk + windows < all) {
            const std::uint8_t* p = src + (chunk + windows) * kPassWindow;
            const __m512i bytes = _mm512_loadu_si512(p);
            cvscan::detail::PairFinder peek = finder;
            runsOf[windows] =
                RunPairs<Code>(bytes, WindowStarts<Code>(peek, bytes, _mm512_loadu_si512(p + 1)));
        }

        const std::uint64_t seen = ReadEntries<Code>(queued, queue, converted, asked, before);
        asked[queue] = static_cast<std::uint16_t>(before >> PairForms::kEdgeShift);
        if ((seen & PairForms::kOddRun) != 0) return PassStretch<Code, Avx512Pass>(src, dst, length, runs);

        for (std::size_t w = 0, next = 0; w < windows; ++w) {
            const std::size_t at = (chunk + w) * kPassWindow;
            const std::uint8_t* p = src + at;
            const std::uint64_t starts = startsOf[w];
            const unsigned pairs = static_cast<unsigned>(std::popcount(starts));
            const __m512i bytes = _mm512_loadu_si512(p);
            const __m512i words = _mm512_maskz_loadu_epi16(_bzhi_u32(~0u, pairs), converted + next);
            __m512i out =
                _mm512_mask_expand_epi8(bytes, starts, _mm512_permutex2var_epi8(words, firstBytes, words));
            out = _mm512_mask_expand_epi8(out, starts << 1,
                                          _mm512_permutex2var_epi8(words, secondBytes, words));
            out = _mm512_mask_mov_epi8(out, pending, pendingTrail);
            const std::size_t written = std::min(kPassWindow, length - at);
            _mm512_mask_storeu_epi8(dst + at, _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(written)),
                                    out);
            pendingTrail =
                _mm512_permutex2var_epi8(words, _mm512_set1_epi8(static_cast<char>(2 * pairs - 1)), words);
            pending = starts >> 63;

            const std::uint64_t live = _bzhi_u64(~std::uint64_t{0}, pairs);
            const auto lanes = static_cast<__mmask32>(live);
            const __m512i cells = _mm512_maskz_loadu_epi16(lanes, asked + next);
            const __m512i edges = _mm512_maskz_loadu_epi16(lanes, asked + next + 1);
            next += pairs;
            const WindowPairs found{starts, runsOf[w], AnswerBits(cells, 1, live, starts),
                                    AnswerBits(cells, 2, live, starts), runsOf[w + 1] & 3};
            const std::uint64_t leftEdges = AnswerBits(edges, 4, live, starts);
            const std::uint64_t rightEdges = AnswerBits(edges, 8, live, starts);
            marker.Window(p, static_cast<std::uint32_t>(at), found,
                          [&](std::uint64_t firsts, std::uint64_t lasts) {
                              return (firsts & leftEdges) | (lasts & rightEdges);
                          });
        }
    }
    return marker.Kept();
}

}  // namespace

PHRASES_AVX512 __attribute__((flatten)) std::size_t PassStretchAvx512(GBCode, const std::uint8_t* src,
                                                                      std::uint8_t* dst, std::size_t length,
                                                                      RunSpan* runs) {
    return PassInChunks<GBCode>(src, dst, length, runs);
}

PHRASES_AVX512 __attribute__((flatten)) std::size_t PassStretchAvx512(Big5Code, const std::uint8_t* src,
                                                                      std::uint8_t* dst, std::size_t length,
                                                                      RunSpan* runs) {
    return PassInChunks<Big5Code>(src, dst, length, runs);
}

}  // namespace cvconvert::phrases
#endif
