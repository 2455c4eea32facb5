// The scan's AVX-512 path, for processors with AVX-512 F, BW, VL, VBMI and VBMI2 besides the
// AVX2 path's BMI1, BMI2 and POPCNT (chosen at run time). A window takes one 64-byte load
// and each of its masks one comparison a byte range; but what limits a scan of text is
// looking its pairs up, one load each, and in text that mixes pairs with single bytes, the
// branches of converting them pair by pair. So the windows are converted in chunks, in
// three passes: the first finds every window's pairs and queues their raw words, packed
// (vpcompressb); the second looks the queued pairs up in one plain loop, without a branch
// that depends on the text; the third puts the converted pairs back in their places
// (vpexpandb). Where a chunk was mostly windows of pairs only, as in text of hanzi alone,
// the next is converted window by window, as by the other paths, its rows in place.
//
// Every function here is compiled for these instructions and runs only once the processor
// is known to have them; the entry points take the shared steps in whole (flatten).
#include "Avx512PairBytes.h"
#include "ScanWindow.h"

#if CVSCAN_X86_PATHS
#include <immintrin.h>

#include <algorithm>
#include <array>

#define CVSCAN_AVX512 \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt")))

namespace cvscan::detail {
namespace {

// The windows of a chunk: its queue of pairs stays within the first level of the cache.
constexpr std::size_t kChunkWindows = 64;
// A chunk after one with at least this many rows (windows of pairs only) is converted
// window by window.
constexpr std::size_t kRowChunk = kChunkWindows * 3 / 4;

struct Avx512 {
    // Bit i set when byte i of `v` lies in kRange: one comparison of the byte less the range's
    // first, unsigned, with the range's width.
    template <ByteRange kRange>
    CVSCAN_AVX512 static std::uint64_t Within(__m512i v) {
        return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(static_cast<char>(kRange.first))),
                                      _mm512_set1_epi8(static_cast<char>(kRange.last - kRange.first)));
    }

    template <CodeSet kSet>
    CVSCAN_AVX512 static std::uint64_t Trails(__m512i v) {
        static constexpr PairRules kRules = RulesOf(kSet);
        std::uint64_t trail = Within<kRules.highTrail>(v);
        if constexpr (!kRules.lowTrail.Empty()) trail |= Within<kRules.lowTrail>(v);
        return trail;
    }

    // The pairs of the window at p, whose next byte p[kWindow] exists, after those of the
    // windows before (`finder`); with kCounts, counted in `counts`. `bytes` and `after` are
    // the window loaded at p and at p + 1.
    template <CodeSet kSet, bool kCounts>
    CVSCAN_AVX512 static std::uint64_t Starts(PairFinder& finder, __m512i bytes, __m512i after,
                                              WindowCounts& counts) {
        static constexpr PairRules kRules = RulesOf(kSet);
        const std::uint64_t takenFirst = finder.TakesFirst();
        const std::uint64_t starts = finder.Starts(Within<kRules.lead>(bytes), Trails<kSet>(after));
        if constexpr (kCounts) counts.AddWindow(starts, _mm512_movepi8_mask(bytes), takenFirst);
        return starts;
    }

    // Converts the windows as ByMasks::Windows does (same contract), a chunk at a time.
    template <CodeSet kSet, bool kCounts>
    CVSCAN_AVX512 static std::size_t Windows(std::uint8_t* s, std::size_t n, WindowCounts& counts) {
        PairFinder finder;
        bool byWindow = false;
        std::size_t pos = 0;
        while (n - pos > kWindow) {
            const std::size_t windows = std::min(kChunkWindows, (n - pos - 1) / kWindow);
            const std::size_t rows = byWindow
                                         ? WindowByWindow<kSet, kCounts>(finder, s + pos, windows, counts)
                                         : InPasses<kSet, kCounts>(finder, s + pos, windows, counts);
            byWindow = rows >= kRowChunk;
            pos += windows * kWindow;
        }
        return finder.Resume(pos);
    }

    // Converts the `windows` windows of the chunk at `chunk` (whose next byte exists), after
    // those before (`finder`), and returns how many of them are rows. Both leave every byte
    // that they convert written, the next window's first byte included.
    template <CodeSet kSet, bool kCounts>
    CVSCAN_AVX512 static std::size_t WindowByWindow(PairFinder& finder, std::uint8_t* chunk,
                                                    std::size_t windows, WindowCounts& counts) {
        const std::uint16_t* table = PairTable(kSet);
        // The windows that are no rows, counted on their own branch: converting rows keeps the
        // integer units busy, and a count on every window cost them some 8%.
        std::size_t others = 0;
        for (std::uint8_t* p = chunk; p != chunk + windows * kWindow; p += kWindow) {
            const std::uint64_t starts =
                Starts<kSet, kCounts>(finder, _mm512_loadu_si512(p), _mm512_loadu_si512(p + 1), counts);
            PairCounts found;
            if (starts == kEvenPairs) {
                found = ConvertRow<kSet, kCounts>(table, p);
            } else if (starts == kOddPairs) {
                found = ConvertRow<kSet, kCounts>(table, p + 1);
            } else {
                ++others;
                found = ConvertPairs<kSet, kCounts>(table, p, starts);
            }
            if constexpr (kCounts) counts.Add(found);
        }
        return windows - others;
    }

    template <CodeSet kSet, bool kCounts>
    CVSCAN_AVX512 static std::size_t InPasses(PairFinder& finder, std::uint8_t* chunk, std::size_t windows,
                                              WindowCounts& counts) {
        const std::uint16_t* table = PairTable(kSet);
        // The raw words of the chunk's pairs, then their table entries: each window stores 32
        // words from where the one before ended, its pairs first. Room for four more, so that
        // the lookups may go four at a time.
        alignas(64) std::uint16_t queued[(kChunkWindows + 1) * 32 + 4];
        alignas(64) std::uint16_t converted[(kChunkWindows + 1) * 32 + 4];
        std::uint64_t startsOf[kChunkWindows];

        // The pairs of each window and their raw words, queued: the lead bytes packed and,
        // loaded one byte on, the trail bytes, interleaved.
        const __m512i interleaved = _mm512_load_si512(kInterleaved.data());
        std::size_t queue = 0, rows = 0;
        for (std::size_t w = 0; w < windows; ++w) {
            const std::uint8_t* p = chunk + w * kWindow;
            const __m512i bytes = _mm512_loadu_si512(p);
            const __m512i after = _mm512_loadu_si512(p + 1);
            const std::uint64_t starts = Starts<kSet, kCounts>(finder, bytes, after, counts);
            startsOf[w] = starts;
            if (starts == 0) continue;  // as ASCII is: nothing to queue
            rows += starts == kEvenPairs || starts == kOddPairs;
            _mm512_storeu_si512(queued + queue, _mm512_permutex2var_epi8(
                                                    _mm512_maskz_compress_epi8(starts, bytes), interleaved,
                                                    _mm512_maskz_compress_epi8(starts, after)));
            queue += static_cast<std::size_t>(std::popcount(starts));
        }

        // Four at a time, read as one word; the few entries past the queue's end are looked
        // up as zero, and not used.
        std::memset(queued + queue, 0, 4 * sizeof *queued);
        for (std::size_t i = 0; i < queue; i += 4) {
            std::uint64_t raw;
            std::memcpy(&raw, queued + i, sizeof raw);
            // An empty asm that keeps the compiler from making vector code of the loop (a
            // gather, or lanes filled one load at a time): slower than these plain loads.
            __asm__("" : "+r"(raw));
            converted[i] = table[raw & 0xFFFF];
            converted[i + 1] = table[raw >> 16 & 0xFFFF];
            converted[i + 2] = table[raw >> 32 & 0xFFFF];
            converted[i + 3] = table[raw >> 48];
        }
        if constexpr (kCounts) counts.Add(CountQueue<kSet>(queued, converted, queue));

        // The converted pairs in their places: the lead bytes where the pairs begin, the trail
        // bytes one byte on, the rest of the window as it was. A window's last pair may end
        // on the next window's first byte: that byte is written with the next window
        // (`pendingTrail`, every byte of it, when `pending` is 1), or after the last.
        const __m512i firstBytes = _mm512_load_si512(kFirstBytes.data());
        const __m512i secondBytes = _mm512_load_si512(kSecondBytes.data());
        __m512i pendingTrail = _mm512_setzero_si512();
        std::uint64_t pending = 0;
        for (std::size_t w = 0, next = 0; w < windows; ++w) {
            std::uint8_t* p = chunk + w * kWindow;
            const std::uint64_t starts = startsOf[w];
            if ((starts | pending) == 0) continue;
            const unsigned pairs = static_cast<unsigned>(std::popcount(starts));
            const __m512i words = _mm512_maskz_loadu_epi16(_bzhi_u32(~0u, pairs), converted + next);
            next += pairs;
            __m512i out = _mm512_mask_expand_epi8(_mm512_loadu_si512(p), starts,
                                                  _mm512_permutex2var_epi8(words, firstBytes, words));
            out = _mm512_mask_expand_epi8(out, starts << 1,
                                          _mm512_permutex2var_epi8(words, secondBytes, words));
            out = _mm512_mask_mov_epi8(out, pending, pendingTrail);
            _mm512_storeu_si512(p, out);
            // The second byte of the window's last pair.
            pendingTrail =
                _mm512_permutex2var_epi8(words, _mm512_set1_epi8(static_cast<char>(2 * pairs - 1)), words);
            pending = starts >> 63;
        }
        if (pending != 0)
            chunk[windows * kWindow] = static_cast<std::uint8_t>(_mm512_cvtsi512_si32(pendingTrail));
        return rows;
    }

    // What ConvertPairs counts, for the `count` queued pairs and their table entries.
    template <CodeSet kSet>
    CVSCAN_AVX512 static PairCounts CountQueue(const std::uint16_t* queued, const std::uint16_t* converted,
                                               std::size_t count) {
        PairCounts found;
        for (std::size_t at = 0; at < count; at += 32) {
            const std::uint32_t live =
                _bzhi_u32(~0u, static_cast<unsigned>(std::min<std::size_t>(count - at, 32)));
            const __m512i entries = _mm512_maskz_loadu_epi16(live, converted + at);
            found.blank += static_cast<unsigned>(
                std::popcount(_mm512_mask_cmpeq_epi16_mask(live, entries, _mm512_set1_epi16(kBlankWord))));
            if constexpr (HasPassedPairs(kSet)) {
                // A pair copied unchanged is its own entry; seldom any pair is.
                const __m512i raw = _mm512_maskz_loadu_epi16(live, queued + at);
                for (std::uint32_t same = _mm512_mask_cmpeq_epi16_mask(live, entries, raw); same != 0;
                     same &= same - 1)
                    found.passed +=
                        IsPassedPair(kSet, queued[at + static_cast<unsigned>(std::countr_zero(same))]);
            }
        }
        return found;
    }
};

}  // namespace

CVSCAN_AVX512 __attribute__((flatten)) std::size_t ConvertAvx512(CodeSet set, std::uint8_t* s, std::size_t n,
                                                                 bool final) {
    return ScanWindowsOf<Avx512>(set, s, n, final);
}

CVSCAN_AVX512 __attribute__((flatten)) std::size_t CountAvx512(CodeSet set, std::uint8_t* s, std::size_t n,
                                                               bool final, cvconvert::Tally& tally) {
    return ScanWindowsOf<Avx512, true>(set, s, n, final, &tally);
}

}  // namespace cvscan::detail
#endif
