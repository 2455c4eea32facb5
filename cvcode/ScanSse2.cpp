// The scan's SSE2 path, which every x86-64 processor runs: the window masks 16 bytes at a
// time.
#include "ScanWindow.h"

#if CVSCAN_X86_PATHS
#include <emmintrin.h>

namespace cvscan::detail {
namespace {

struct Sse2 {
    // Bits 0..15: which of the 16 bytes at p may begin a pair, and which may end one. Bytes
    // are compared as signed after flipping their top bit, so that 0xA1..0xFF lie above 0x20.
    template <class Code>
    static WindowMasks Masks16(const std::uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i flipped = _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
        const __m128i high = _mm_cmpgt_epi8(flipped, _mm_set1_epi8(0x20));  // 0xA1..0xFF
        const __m128i ff = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF)));
        const __m128i pastLead =
            _mm_cmpgt_epi8(flipped, _mm_set1_epi8(static_cast<char>(Code::kLeadLast ^ 0x80)));
        const __m128i lead = _mm_andnot_si128(pastLead, high);
        __m128i trail = _mm_andnot_si128(ff, high);
        if constexpr (Code::kLowTrails) {  // 0x40..0x7E: above 0x3F and below 0x7F as signed bytes
            const __m128i low =
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(0x3F)), _mm_cmplt_epi8(v, _mm_set1_epi8(0x7F)));
            trail = _mm_or_si128(trail, low);
        }
        return {static_cast<std::uint16_t>(_mm_movemask_epi8(lead)),
                static_cast<std::uint16_t>(_mm_movemask_epi8(trail))};
    }

    template <class Code>
    static WindowMasks Masks(const std::uint8_t* p) {
        WindowMasks m{0, 0};
        for (unsigned i = 0; i < kWindow; i += 16) {
            const WindowMasks part = Masks16<Code>(p + i);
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

std::size_t ConvertSse2(Direction direction, std::uint8_t* s, std::size_t n, bool final) {
    return direction == Direction::GBtoBIG5 ? ScanWindows<Sse2, GBBytes>(s, n, final)
                                            : ScanWindows<Sse2, BIG5Bytes>(s, n, final);
}

std::size_t CountSse2(Direction direction, std::uint8_t* s, std::size_t n, bool final,
                      cvconvert::Tally& tally) {
    return direction == Direction::GBtoBIG5 ? ScanWindows<Sse2, GBBytes, true>(s, n, final, &tally)
                                            : ScanWindows<Sse2, BIG5Bytes, true>(s, n, final, &tally);
}

}  // namespace cvscan::detail
#endif
