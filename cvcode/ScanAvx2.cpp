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
    // The bytes of `flipped` that lie in `range`, compared as in the SSE2 path.
    CVSCAN_AVX2 static __m256i Within(__m256i flipped, ByteRange range) {
        const __m256i above =
            _mm256_cmpgt_epi8(flipped, _mm256_set1_epi8(static_cast<char>((range.first - 1) ^ 0x80)));
        const __m256i below =
            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>((range.last + 1) ^ 0x80)), flipped);
        return _mm256_and_si256(above, below);
    }

    // Bits 0..31: which of the 32 bytes at p may begin a pair, and which may end one.
    template <CodeSet kSet>
    CVSCAN_AVX2 static WindowMasks Masks32(const std::uint8_t* p) {
        constexpr PairRules kRules = RulesOf(kSet);
        static_assert(kRules.lead.last < 0xFF && kRules.highTrail.last < 0xFF && kRules.lead.first > 0);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i flipped = _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
        const __m256i lead = Within(flipped, kRules.lead);
        __m256i trail = Within(flipped, kRules.highTrail);
        if constexpr (!kRules.lowTrail.Empty())
            trail = _mm256_or_si256(trail, Within(flipped, kRules.lowTrail));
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
    return ScanWindowsOf<Avx2>(set, s, n, final);
}

CVSCAN_AVX2 __attribute__((flatten)) std::size_t CountAvx2(CodeSet set, std::uint8_t* s, std::size_t n,
                                                           bool final, cvconvert::Tally& tally) {
    return ScanWindowsOf<Avx2, true>(set, s, n, final, &tally);
}

}  // namespace cvscan::detail
#endif
