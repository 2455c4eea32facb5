// The scan's portable path: the window masks byte by byte, in plain C++.
#include "ScanWindow.h"

namespace cvscan::detail {
namespace {

struct Portable {
    // 1 when `b` lies in the non-empty `range`, by one unsigned comparison, without a branch.
    static std::uint64_t In(std::uint8_t b, ByteRange range) {
        return static_cast<std::uint8_t>(b - range.first) <=
               static_cast<std::uint8_t>(range.last - range.first);
    }

    template <CodeSet kSet>
    static WindowMasks Masks(const std::uint8_t* p) {
        static constexpr PairRules kRules = RulesOf(kSet);
        WindowMasks m{0, 0};
        for (unsigned i = 0; i < kWindow; ++i) {
            const std::uint8_t b = p[i];
            std::uint64_t trail;
            if constexpr (kRules.lowTrail.Empty()) {
                trail = In(b, kRules.highTrail);
            } else if constexpr (kRules.lowTrail.last + 2 == kRules.highTrail.first) {
                // Two ranges one byte apart (code page 936: 40..7E, 80..FE): one range less that byte.
                trail =
                    In(b, {kRules.lowTrail.first, kRules.highTrail.last}) & (b != kRules.lowTrail.last + 1);
            } else {
                trail = In(b, kRules.highTrail) | In(b, kRules.lowTrail);
            }
            m.lead |= In(b, kRules.lead) << i;
            m.trail |= trail << i;
        }
        return m;
    }

    // Bit i set when byte i of the window is 0x80 or above.
    static std::uint64_t HighBytes(const std::uint8_t* p) {
        std::uint64_t high = 0;
        for (unsigned i = 0; i < kWindow; ++i) high |= static_cast<std::uint64_t>(p[i] >> 7) << i;
        return high;
    }
};

}  // namespace

std::size_t ConvertPortable(CodeSet set, std::uint8_t* s, std::size_t n, bool final) {
    return ScanWindowsOf<ByMasks<Portable>>(set, s, n, final);
}

std::size_t CountPortable(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally) {
    return ScanWindowsOf<ByMasks<Portable>, true>(set, s, n, final, &tally);
}

}  // namespace cvscan::detail
