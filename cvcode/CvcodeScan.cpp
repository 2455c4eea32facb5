#include "CvcodeScan.h"

#include "Cvcode.h"
#include "Findings.h"

#include <bit>
#include <cstring>

#if defined(CVSCAN_PORTABLE)  // the portable scan only, as a machine without SSE2 builds it
#undef __SSE2__
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cvscan {
namespace {

// What distinguishes the two directions: the pair test, the offset, the table and the
// highest offset of the reference scan, and for the fast path the lead-byte range and a
// direct table index for a pair already known to be valid.
struct GBCode {
    static bool Test(std::uint8_t a, std::uint8_t b) { return IsGBPair(a, b); }
    static std::int32_t Offset(std::uint8_t a, std::uint8_t b) { return GBPairOffset(a, b); }
    static constexpr const std::uint16_t* kTable = GBOrder;
    static constexpr std::int32_t kHighest = kGBOrderSize - 1;

    static constexpr std::uint8_t kLeadMax = 0xF7;
    static bool TrailOk(std::uint8_t b) { return b >= 0xA1 && b <= 0xFE; }
    static std::uint32_t Index(std::uint32_t a, std::uint32_t b) { return a * 94 + b - (0xA1 * 94 + 0xA1); }
#if defined(__SSE2__)
    static __m128i IndexLanes(__m128i lead, __m128i trail) {
        const __m128i rows = _mm_mullo_epi16(lead, _mm_set1_epi16(94));
        return _mm_sub_epi16(_mm_add_epi16(rows, trail), _mm_set1_epi16(0xA1 * 94 + 0xA1));
    }
#endif
};

struct BIG5Code {
    static bool Test(std::uint8_t a, std::uint8_t b) { return IsBIG5Pair(a, b); }
    static std::int32_t Offset(std::uint8_t a, std::uint8_t b) { return BIG5PairOffset(a, b); }
    static constexpr const std::uint16_t* kTable = BIG5Order;
    static constexpr std::int32_t kHighest = kBIG5OrderSize - 1;

    static constexpr std::uint8_t kLeadMax = 0xFE;
    static bool TrailOk(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE); }
    // Trail bytes 0xA1..0xFE follow the 63 columns of 0x40..0x7E, so they sit 0x22 lower.
    static std::uint32_t Index(std::uint32_t a, std::uint32_t b) {
        return a * 157 + b - (b >= 0xA1 ? 0x22u : 0u) - (0xA1 * 157 + 0x40);
    }
#if defined(__SSE2__)
    // The same in 16-bit lanes. The trail bytes lie below 0x8000, so a signed compare
    // serves; the sums wrap modulo 2^16 and end in 0..14757 for every valid pair.
    static __m128i IndexLanes(__m128i lead, __m128i trail) {
        const __m128i rows = _mm_mullo_epi16(lead, _mm_set1_epi16(157));
        const __m128i gap = _mm_and_si128(_mm_cmpgt_epi16(trail, _mm_set1_epi16(0xA0)), _mm_set1_epi16(0x22));
        return _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(rows, trail), gap),
                             _mm_set1_epi16(0xA1 * 157 + 0x40));
    }
#endif
};

// The conversion as its rules state it: take the candidate pair (the last byte's partner
// being the terminating zero), and if the test accepts it and its offset lies in the
// table, emit the table word high byte first and advance by two; otherwise copy the one
// byte and advance by one. Each step is counted in `findings` when there are any.
template <class Code>
std::size_t ReferenceScan(std::uint8_t* s, std::size_t pos, std::size_t n, bool final,
                          cvconvert::Findings* findings = nullptr) {
    while (pos < n) {
        if (pos + 1 == n && !final) break;  // the partner is in the next piece
        const std::uint8_t lead = s[pos];
        const std::uint8_t trail = pos + 1 < n ? s[pos + 1] : 0x00;
        if (Code::Test(lead, trail)) {
            const std::int32_t offset = Code::Offset(lead, trail);
            if (offset >= 0 && offset <= Code::kHighest) {
                const std::uint16_t word = Code::kTable[offset];
                if (findings != nullptr) {
                    if (word == 0x2020)
                        findings->AddBlank(pos, lead, trail);
                    else
                        findings->AddConverted(1);
                }
                s[pos] = static_cast<std::uint8_t>(word >> 8);
                s[pos + 1] = static_cast<std::uint8_t>(word & 0xFF);
                pos += 2;
                continue;
            }
        }
        if (findings != nullptr && lead >= 0x80) findings->AddPassed(pos, lead, trail);
        pos += 1;  // copied unchanged: in place, nothing to write
    }
    return pos;
}

constexpr std::size_t kBlock = 16;

// Per block of 16 bytes, bit i set when byte i may begin a pair (0xA1..kLeadMax), and
// when it may end one.
struct BlockMasks {
    unsigned high;   // byte >= 0xA1: the only bytes that can begin a pair
    unsigned lead;   // byte in 0xA1..kLeadMax
    unsigned trail;  // byte passes TrailOk
};

#if defined(__SSE2__)
// Bytes in lo..hi, by clamping unsigned bytes and comparing with the original.
inline __m128i InRange(__m128i v, std::uint8_t lo, std::uint8_t hi) {
    const __m128i clamped = _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(lo))),
                                         _mm_set1_epi8(static_cast<char>(hi)));
    return _mm_cmpeq_epi8(clamped, v);
}

template <class Code>
inline BlockMasks Masks(const std::uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = InRange(v, 0xA1, 0xFF);
    const __m128i lead = InRange(v, 0xA1, Code::kLeadMax);
    __m128i trail = InRange(v, 0xA1, 0xFE);
    if constexpr (Code::kLeadMax == 0xFE) trail = _mm_or_si128(trail, InRange(v, 0x40, 0x7E));
    return {static_cast<unsigned>(_mm_movemask_epi8(high)), static_cast<unsigned>(_mm_movemask_epi8(lead)),
            static_cast<unsigned>(_mm_movemask_epi8(trail))};
}
#else
template <class Code>
inline BlockMasks Masks(const std::uint8_t* p) {
    BlockMasks m{0, 0, 0};
    for (unsigned i = 0; i < kBlock; ++i) {
        const std::uint8_t b = p[i];
        m.high |= unsigned{b >= 0xA1} << i;
        m.lead |= unsigned{b >= 0xA1 && b <= Code::kLeadMax} << i;
        m.trail |= unsigned{Code::TrailOk(b)} << i;
    }
    return m;
}
#endif

// Converts `pairs` valid pairs at p, in place.
template <class Code>
inline void ConvertPairs(std::uint8_t* p, unsigned pairs) {
    for (unsigned k = 0; k < pairs; ++k, p += 2) {
        const std::uint16_t word = Code::kTable[Code::Index(p[0], p[1])];
        p[0] = static_cast<std::uint8_t>(word >> 8);
        p[1] = static_cast<std::uint8_t>(word & 0xFF);
    }
}

#if defined(__SSE2__)
// Converts the 8 pairs of a block, all of them valid, in place: the table indexes computed
// side by side in 16-bit lanes (lead byte low, trail byte high), the 8 table words gathered
// into one register, turned to lead-byte-first order and stored at once.
template <class Code>
inline void ConvertBlock(std::uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lead = _mm_and_si128(v, _mm_set1_epi16(0x00FF));
    const __m128i trail = _mm_srli_epi16(v, 8);
    alignas(16) std::uint16_t index[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), Code::IndexLanes(lead, trail));
    const std::uint16_t* table = Code::kTable;
    __m128i words = _mm_cvtsi32_si128(table[index[0]]);
    words = _mm_insert_epi16(words, table[index[1]], 1);
    words = _mm_insert_epi16(words, table[index[2]], 2);
    words = _mm_insert_epi16(words, table[index[3]], 3);
    words = _mm_insert_epi16(words, table[index[4]], 4);
    words = _mm_insert_epi16(words, table[index[5]], 5);
    words = _mm_insert_epi16(words, table[index[6]], 6);
    words = _mm_insert_epi16(words, table[index[7]], 7);
    words = _mm_or_si128(_mm_slli_epi16(words, 8), _mm_srli_epi16(words, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), words);
}
#else
template <class Code>
inline void ConvertBlock(std::uint8_t* p) {
    ConvertPairs<Code>(p, kBlock / 2);
}
#endif

// The fast path. It looks at 16 bytes from the scan position at a time, all of them
// inside the buffer, and takes the same steps as the reference scan in bulk: bytes below
// 0xA1 begin no pair and are skipped (copied in place); from a byte that may begin a pair,
// the 8 pairs at even distances are tested together and the leading run of valid ones is
// converted; the byte that begins the first invalid pair is copied alone. What is left,
// fewer than 16 bytes, goes to the reference scan.
template <class Code>
std::size_t FastScan(std::uint8_t* s, std::size_t n, bool final) {
    std::size_t pos = 0;
    while (n - pos >= kBlock) {
        std::uint8_t* p = s + pos;
        const BlockMasks m = Masks<Code>(p);
        if (m.high == 0) {
            pos += kBlock;
            continue;
        }
        if ((m.high & 1) == 0) {
            pos += static_cast<std::size_t>(std::countr_zero(m.high));
            continue;
        }
        // Bit 2k set when the pair at 2k, 2k+1 does not convert; bit 16 stands for the
        // end of the block. A whole block of pairs is the common case in Chinese text, and
        // taking it as a branch of its own lets the next block start before this one is done.
        const unsigned invalid = (~(m.lead & (m.trail >> 1)) & 0x5555u) | 0x10000u;
        if (invalid == 0x10000u) {
            ConvertBlock<Code>(p);
            pos += kBlock;
            continue;
        }
        // After the valid pairs, the byte that begins the first invalid one is copied, and so
        // is every byte below 0xA1 that follows it in the block.
        const unsigned pairs = static_cast<unsigned>(std::countr_zero(invalid)) / 2;
        ConvertPairs<Code>(p, pairs);
        const unsigned next = 2 * pairs + 1;
        pos += next + static_cast<unsigned>(std::countr_zero((m.high | 0x10000u) >> next));
    }
    return ReferenceScan<Code>(s, pos, n, final);
}

}  // namespace

std::size_t Convert(Direction direction, char* data, std::size_t n, bool final) {
    auto* s = reinterpret_cast<std::uint8_t*>(data);
    return direction == Direction::GBtoBIG5 ? FastScan<GBCode>(s, n, final) : FastScan<BIG5Code>(s, n, final);
}

std::size_t ConvertReference(Direction direction, char* data, std::size_t n, bool final,
                             cvconvert::Findings* findings) {
    auto* s = reinterpret_cast<std::uint8_t*>(data);
    return direction == Direction::GBtoBIG5 ? ReferenceScan<GBCode>(s, 0, n, final, findings)
                                            : ReferenceScan<BIG5Code>(s, 0, n, final, findings);
}

}  // namespace cvscan
