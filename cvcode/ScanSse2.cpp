// The scan's SSE2 path, which every x86-64 processor runs: the window masks 16 bytes at a
// time.
#include "ScanWindow.h"

#if CVSCAN_X86_PATHS
#include <emmintrin.h>

namespace cvscan::detail {
namespace {

struct Sse2 {
    // The bytes of `v` that lie in kRange, which lies within one half of the byte values
    // (0x00..0x7F or 0x80..0xFF): there the order of the bytes compared as signed is theirs.
    // A bound that the half gives costs nothing, and one next to the half's edge (above 0x80,
    // below 0x7F) where the other bound keeps the half is one byte excluded: a comparison for
    // equality, taken out.
    template <ByteRange kRange>
    static __m128i Within(__m128i v) {
        static_assert((kRange.first >= 0x80) == (kRange.last >= 0x80), "a range within one half");
        const auto below = static_cast<char>(kRange.first - 1), above = static_cast<char>(kRange.last + 1);
        __m128i in = _mm_set1_epi8(-1);
        if constexpr (kRange.last == 0x7E && kRange.first != 0x00)
            in = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(above)), in);
        else if constexpr (kRange.last != 0x7F && kRange.last != 0xFF)
            in = _mm_cmpgt_epi8(_mm_set1_epi8(above), v);
        if constexpr (kRange.first == 0x81 && kRange.last != 0xFF)
            in = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(below)), in);
        else if constexpr (kRange.first != 0x00 && kRange.first != 0x80)
            in = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(below)), in);
        return in;
    }

    // Bits 0..15: which of the 16 bytes at p may begin a pair, and which may end one.
    template <CodeSet kSet>
    static WindowMasks Masks16(const std::uint8_t* p) {
        static constexpr PairRules kRules = RulesOf(kSet);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lead = Within<kRules.lead>(v);
        __m128i trail = Within<kRules.highTrail>(v);
        if constexpr (!kRules.lowTrail.Empty()) trail = _mm_or_si128(trail, Within<kRules.lowTrail>(v));
        return {static_cast<std::uint16_t>(_mm_movemask_epi8(lead)),
                static_cast<std::uint16_t>(_mm_movemask_epi8(trail))};
    }

    template <CodeSet kSet>
    static WindowMasks Masks(const std::uint8_t* p) {
        WindowMasks m{0, 0};
        for (unsigned i = 0; i < kWindow; i += 16) {
            const WindowMasks part = Masks16<kSet>(p + i);
            m.lead |= part.lead << i;
            m.trail |= part.trail << i;
        }
        return m;
    }
    // Bit i set when byte i of the window is 0x80 or above: the top bits, as they are.
    static std::uint64_t HighBytes(const std::uint8_t* p) {
        std::uint64_t high = 0;
        for (unsigned i = 0; i < kWindow; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            high |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(v))} << i;
        }
        return high;
    }
};

}  // namespace

std::size_t ConvertSse2(CodeSet set, std::uint8_t* s, std::size_t n, bool final) {
    return ScanWindowsOf<ByMasks<Sse2>>(set, s, n, final);
}

std::size_t CountSse2(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally) {
    return ScanWindowsOf<ByMasks<Sse2>, true>(set, s, n, final, &tally);
}

}  // namespace cvscan::detail
#endif
