#include "CvcodeScan.h"

#include "Cvcode.h"
#include "Findings.h"
#include "ScanWindow.h"

namespace cvscan {
namespace {

// What distinguishes the two directions in the reference scan: the pair test, the offset,
// the table and its highest offset.
struct GBCode {
    static bool Test(std::uint8_t a, std::uint8_t b) { return IsGBPair(a, b); }
    static std::int32_t Offset(std::uint8_t a, std::uint8_t b) { return GBPairOffset(a, b); }
    static constexpr const std::uint16_t* kTable = GBOrder;
    static constexpr std::int32_t kHighest = kGBOrderSize - 1;
};

struct BIG5Code {
    static bool Test(std::uint8_t a, std::uint8_t b) { return IsBIG5Pair(a, b); }
    static std::int32_t Offset(std::uint8_t a, std::uint8_t b) { return BIG5PairOffset(a, b); }
    static constexpr const std::uint16_t* kTable = BIG5Order;
    static constexpr std::int32_t kHighest = kBIG5OrderSize - 1;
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

// The pair tables of both directions, made from GBOrder and BIG5Order by the reference
// scan's own rules: every 16-bit value whose two bytes form a pair that converts. One entry
// more at the end of each lets a path read the last entry as a 32-bit word.
struct PairTables {
    std::uint16_t gb[(1 << 16) + 1] = {};
    std::uint16_t big5[(1 << 16) + 1] = {};

    PairTables() {
        Fill<GBCode>(gb);
        Fill<BIG5Code>(big5);
    }

    template <class Code>
    static void Fill(std::uint16_t* table) {
        for (unsigned value = 0; value < (1u << 16); ++value) {
            const auto lead = static_cast<std::uint8_t>(value & 0xFF);
            const auto trail = static_cast<std::uint8_t>(value >> 8);
            if (!Code::Test(lead, trail)) continue;
            const std::int32_t offset = Code::Offset(lead, trail);
            if (offset < 0 || offset > Code::kHighest) continue;
            const std::uint16_t word = Code::kTable[offset];  // high byte first in the text
            table[value] = static_cast<std::uint16_t>(word >> 8 | (word & 0xFF) << 8);
        }
    }
};

// A path's two entry points: Convert's and ConvertCounting's.
struct PathFunctions {
    std::size_t (*convert)(Direction, std::uint8_t*, std::size_t, bool);
    std::size_t (*count)(Direction, std::uint8_t*, std::size_t, bool, cvconvert::Tally&);
};

PathFunctions Functions(ScanPath path) {
    switch (path) {
#if CVSCAN_X86_PATHS
        case ScanPath::SSE2:
            return {detail::ConvertSse2, detail::CountSse2};
        case ScanPath::AVX2:
            return {detail::ConvertAvx2, detail::CountAvx2};
#endif
        default:
            return {detail::ConvertPortable, detail::CountPortable};
    }
}

bool Runs(ScanPath path) {
    switch (path) {
        case ScanPath::Portable:
            return true;
#if CVSCAN_X86_PATHS
        case ScanPath::SSE2:
            return true;
        case ScanPath::AVX2:
            __builtin_cpu_init();  // in case this runs before the constructors that set it up
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                   __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
#endif
        default:
            return false;
    }
}

}  // namespace

namespace detail {

const std::uint16_t* PairTable(Direction direction) {
    static const PairTables tables;
    return direction == Direction::GBtoBIG5 ? tables.gb : tables.big5;
}

}  // namespace detail

std::size_t Convert(Direction direction, char* data, std::size_t n, bool final) {
    static const auto path = Functions(ChosenPath()).convert;
    return path(direction, reinterpret_cast<std::uint8_t*>(data), n, final);
}

std::size_t ConvertCounting(Direction direction, char* data, std::size_t n, bool final,
                            cvconvert::Tally& tally) {
    static const auto path = Functions(ChosenPath()).count;
    return path(direction, reinterpret_cast<std::uint8_t*>(data), n, final, tally);
}

std::size_t ConvertReference(Direction direction, char* data, std::size_t n, bool final,
                             cvconvert::Findings* findings) {
    auto* s = reinterpret_cast<std::uint8_t*>(data);
    return direction == Direction::GBtoBIG5 ? ReferenceScan<GBCode>(s, 0, n, final, findings)
                                            : ReferenceScan<BIG5Code>(s, 0, n, final, findings);
}

std::vector<ScanPath> RunnablePaths() {
    std::vector<ScanPath> paths;
    for (ScanPath path : {ScanPath::Portable, ScanPath::SSE2, ScanPath::AVX2})
        if (Runs(path)) paths.push_back(path);
    return paths;
}

ScanPath ChosenPath() {
    static const ScanPath chosen = RunnablePaths().back();
    return chosen;
}

const char* PathName(ScanPath path) {
    switch (path) {
        case ScanPath::Portable:
            return "portable";
        case ScanPath::SSE2:
            return "sse2";
        case ScanPath::AVX2:
            return "avx2";
    }
    return "?";
}

std::size_t ConvertWith(ScanPath path, Direction direction, char* data, std::size_t n, bool final) {
    return Functions(path).convert(direction, reinterpret_cast<std::uint8_t*>(data), n, final);
}

std::size_t ConvertWith(ScanPath path, Direction direction, char* data, std::size_t n, bool final,
                        cvconvert::Tally& tally) {
    return Functions(path).count(direction, reinterpret_cast<std::uint8_t*>(data), n, final, tally);
}

}  // namespace cvscan
