#include "CvcodeScan.h"

#include "Cvcode.h"

#include <bit>
#include <cstring>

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
};

// The conversion as its rules state it: take the candidate pair (the last byte's partner
// being the terminating zero), and if the test accepts it and its offset lies in the
// table, emit the table word high byte first and advance by two; otherwise copy the one
// byte and advance by one.
template <class Code>
std::size_t ReferenceScan(std::uint8_t* s, std::size_t pos, std::size_t n, bool final) {
    while (pos < n) {
        if (pos + 1 == n && !final) break;  // the partner is in the next piece
        const std::uint8_t lead = s[pos];
        const std::uint8_t trail = pos + 1 < n ? s[pos + 1] : 0x00;
        if (Code::Test(lead, trail)) {
            const std::int32_t offset = Code::Offset(lead, trail);
            if (offset >= 0 && offset <= Code::kHighest) {
                const std::uint16_t word = Code::kTable[offset];
                s[pos] = static_cast<std::uint8_t>(word >> 8);
                s[pos + 1] = static_cast<std::uint8_t>(word & 0xFF);
                pos += 2;
                continue;
            }
        }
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

// Converts the 8 valid pairs of a block; the block goes through a local copy so that the
// compiler need not fear that the stores change the table or the bytes still to read.
template <class Code>
inline void ConvertBlock(std::uint8_t* p) {
    std::uint8_t in[kBlock];
    std::uint8_t out[kBlock];
    std::memcpy(in, p, kBlock);
    for (unsigned i = 0; i < kBlock; i += 2) {
        const std::uint16_t word = Code::kTable[Code::Index(in[i], in[i + 1])];
        out[i] = static_cast<std::uint8_t>(word >> 8);
        out[i + 1] = static_cast<std::uint8_t>(word & 0xFF);
    }
    std::memcpy(p, out, kBlock);
}

// The fast path. It looks at 16 bytes from the scan position at a time, all of them
// inside the buffer, and takes the same steps as the reference scan in bulk: bytes below
// 0xA1 begin no pair and are skipped (copied in place); from a byte that may begin a pair,
// the pairs at even distances are tested together, and the run of valid ones converted.
// What is left, fewer than 16 bytes, goes to the reference scan.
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
        // Bit 2k set when the pair at 2k, 2k+1 converts.
        const unsigned valid = m.lead & (m.trail >> 1) & 0x5555u;
        if (valid == 0x5555u) {
            ConvertBlock<Code>(p);
            pos += kBlock;
            continue;
        }
        // The first pair that does not convert begins with a byte that is copied alone.
        const unsigned pairs = static_cast<unsigned>(std::countr_zero(~valid & 0x5555u)) / 2;
        ConvertPairs<Code>(p, pairs);
        pos += 2 * pairs + 1;
    }
    return ReferenceScan<Code>(s, pos, n, final);
}

}  // namespace

std::size_t Convert(Direction direction, char* data, std::size_t n, bool final) {
    auto* s = reinterpret_cast<std::uint8_t*>(data);
    return direction == Direction::GBtoBIG5 ? FastScan<GBCode>(s, n, final) : FastScan<BIG5Code>(s, n, final);
}

std::size_t ConvertReference(Direction direction, char* data, std::size_t n, bool final) {
    auto* s = reinterpret_cast<std::uint8_t*>(data);
    return direction == Direction::GBtoBIG5 ? ReferenceScan<GBCode>(s, 0, n, final)
                                            : ReferenceScan<BIG5Code>(s, 0, n, final);
}

}  // namespace cvscan
