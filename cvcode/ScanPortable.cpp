// The scan's portable path: the window masks byte by byte, in plain C++.
#include "ScanWindow.h"

namespace cvscan::detail {
namespace {

struct Portable {
    template <CodeSet kSet>
    static WindowMasks Masks(const std::uint8_t* p) {
        constexpr PairRules kRules = RulesOf(kSet);
        WindowMasks m{0, 0};
        for (unsigned i = 0; i < kWindow; ++i) {
            const std::uint8_t b = p[i];
            m.lead |= std::uint64_t{kRules.IsLead(b)} << i;
            m.trail |= std::uint64_t{kRules.IsTrail(b)} << i;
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
    return ScanWindowsOf<Portable>(set, s, n, final);
}

std::size_t CountPortable(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally) {
    return ScanWindowsOf<Portable, true>(set, s, n, final, &tally);
}

}  // namespace cvscan::detail
