// The word-aware converter's first pass by the AVX2 steps, for processors with AVX2, BMI1,
// BMI2 and POPCNT (the scan's AVX2 path's, and taken where the scan takes it): a window's
// bytes compared 32 at a time. Every function here
// is compiled for those instructions and runs only once the processor is known to have them;
// the entry points take the pass in whole (flatten), so that it too is compiled for them.
#include "StretchPass.h"

#if PHRASES_SSE2 && CVSCAN_X86_PATHS
#include <immintrin.h>

#define PHRASES_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))

namespace cvconvert::phrases {
namespace {

struct Avx2Pass {
    // Each byte less the range's first against its span, unsigned, as the SSE2 steps do.
    PHRASES_AVX2 static std::uint64_t Bits(const std::uint8_t* p, cvscan::ByteRange range) {
        if (range.Empty()) return 0;
        const __m256i first = _mm256_set1_epi8(static_cast<char>(range.first));
        const __m256i span = _mm256_set1_epi8(static_cast<char>(range.last - range.first));
        std::uint64_t bits = 0;
        for (int i = 0; i < 2; ++i) {
            const __m256i offset =
                _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i)), first);
            const __m256i in = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset);
            bits |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(in))} << (32 * i);
        }
        return bits;
    }
};

}  // namespace

PHRASES_AVX2 __attribute__((flatten)) std::size_t PassStretchAvx2(GBCode, const std::uint8_t* src,
                                                                  std::uint8_t* dst, std::size_t length,
                                                                  RunSpan* runs) {
    return PassStretch<GBCode, Avx2Pass>(src, dst, length, runs);
}

PHRASES_AVX2 __attribute__((flatten)) std::size_t PassStretchAvx2(Big5Code, const std::uint8_t* src,
                                                                  std::uint8_t* dst, std::size_t length,
                                                                  RunSpan* runs) {
    return PassStretch<Big5Code, Avx2Pass>(src, dst, length, runs);
}

}  // namespace cvconvert::phrases
#endif
