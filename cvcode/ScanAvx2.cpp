// The scan's AVX2 path, for processors with AVX2, BMI1, BMI2 and POPCNT (chosen at run time): the
// window masks 32 bytes at a time. Every function here is compiled for those instructions
// and runs only once the processor is known to have them; the entry point takes the shared
// steps in whole (flatten), so that they too are compiled for them, while any copy of them
// made outside it stays plain x86-64 code.
#include "ScanWindow.h"

#if CVSCAN_X86_PATHS
#include <immintrin.h>

#define CVSCAN_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace cvscan::detail {
namespace {

struct Avx2 {
    // The bytes of `v` that lie in kRange, compared as in the SSE2 path.
    template <ByteRange kRange>
    CVSCAN_AVX2 static __m256i Within(__m256i v) {
        static_assert((kRange.first >= 0x80) == (kRange.last >= 0x80), "a range within one half");
        const auto below = static_cast<char>(kRange.first - 1), above = static_cast<char>(kRange.last + 1);
        __m256i in = _mm256_set1_epi8(-1);
        if constexpr (kRange.last == 0x7E && kRange.first != 0x00)
            in = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(above)), in);
        else if constexpr (kRange.last != 0x7F && kRange.last != 0xFF)
            in = _mm256_cmpgt_epi8(_mm256_set1_epi8(above), v);
        if constexpr (kRange.first == 0x81 && kRange.last != 0xFF)
            in = _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(below)), in);
        else if constexpr (kRange.first != 0x00 && kRange.first != 0x80)
            in = _mm256_and_si256(_mm256_cmpgt_epi8(v, _mm256_set1_epi8(below)), in);
        return in;
    }

    // Bits 0..31: which of the 32 bytes at p may begin a pair, and which may end one.
    template <CodeSet kSet>
    CVSCAN_AVX2 static WindowMasks Masks32(const std::uint8_t* p) {
        static constexpr PairRules kRules = RulesOf(kSet);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i lead = Within<kRules.lead>(v);
        __m256i trail = Within<kRules.highTrail>(v);
        if constexpr (!kRules.lowTrail.Empty()) trail = _mm256_or_si256(trail, Within<kRules.lowTrail>(v));
        return {static_cast<std::uint32_t>(_mm256_movemask_epi8(lead)),
                static_cast<std::uint32_t>(_mm256_movemask_epi8(trail))};
    }

    template <CodeSet kSet>
    CVSCAN_AVX2 static WindowMasks Masks(const std::uint8_t* p) {
        const WindowMasks low = Masks32<kSet>(p);
        const WindowMasks high = Masks32<kSet>(p + 32);
        return {low.lead | high.lead << 32, low.trail | high.trail << 32};
    }

    // Bit i set when byte i of the window is 0x80 or above: the top bits, as they are.
    CVSCAN_AVX2 static std::uint64_t HighBytes(const std::uint8_t* p) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
    }
};

}  // namespace

CVSCAN_AVX2 __attribute__((flatten)) std::size_t ConvertAvx2(CodeSet set, std::uint8_t* s, std::size_t n,
                                                             bool final) {
    return ScanWindowsOf<ByMasks<Avx2>>(set, s, n, final);
}

CVSCAN_AVX2 __attribute__((flatten)) std::size_t CountAvx2(CodeSet set, std::uint8_t* s, std::size_t n,
                                                           bool final, cvconvert::Tally& tally) {
    return ScanWindowsOf<ByMasks<Avx2>, true>(set, s, n, final, &tally);
}

}  // namespace cvscan::detail
#endif
