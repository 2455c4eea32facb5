// The scan's SSE2 path, which every x86-64 processor runs: the window masks 16 bytes at a
// time.
#include "ScanWindow.h"

#if CVSCAN_X86_PATHS
#include <emmintrin.h>

namespace cvscan::detail {
namespace {

struct Sse2 {
    // The bytes of `flipped` (bytes with their top bit flipped, compared as signed, so that
    // the byte order is kept) that lie in `range`, which ends at 0xFE or below.
    static __m128i Within(__m128i flipped, ByteRange range) {
        const __m128i above =
            _mm_cmpgt_epi8(flipped, _mm_set1_epi8(static_cast<char>((range.first - 1) ^ 0x80)));
        const __m128i below =
            _mm_cmplt_epi8(flipped, _mm_set1_epi8(static_cast<char>((range.last + 1) ^ 0x80)));
        return _mm_and_si128(above, below);
    }

    // Bits 0..15: which of the 16 bytes at p may begin a pair, and which may end one.
    template <CodeSet kSet>
    static WindowMasks Masks16(const std::uint8_t* p) {
        constexpr PairRules kRules = RulesOf(kSet);
        static_assert(kRules.lead.last < 0xFF && kRules.highTrail.last < 0xFF && kRules.lead.first > 0);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i flipped = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i lead = Within(flipped, kRules.lead);
        __m128i trail = Within(flipped, kRules.highTrail);
        if constexpr (!kRules.lowTrail.Empty()) trail = _mm_or_si128(trail, Within(flipped, kRules.lowTrail));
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
    return ScanWindowsOf<Sse2>(set, s, n, final);
}

std::size_t CountSse2(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally) {
    return ScanWindowsOf<Sse2, true>(set, s, n, final, &tally);
}

}  // namespace cvscan::detail
#endif
