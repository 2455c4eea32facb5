// The scan's portable path: the window masks byte by byte, in plain C++.
#include "ScanWindow.h"

namespace cvscan::detail {
namespace {

struct Portable {
    template <class Code>
    static WindowMasks Masks(const std::uint8_t* p) {
        WindowMasks m{0, 0};
        for (unsigned i = 0; i < kWindow; ++i) {
            const std::uint8_t b = p[i];
            m.lead |= std::uint64_t{b >= 0xA1 && b <= Code::kLeadLast} << i;
            m.trail |= std::uint64_t{IsTrail<Code>(b)} << i;
        }
        return m;
    }
};

}  // namespace

std::size_t ConvertPortable(Direction direction, std::uint8_t* s, std::size_t n, bool final) {
    return direction == Direction::GBtoBIG5 ? ScanWindows<Portable, GBBytes>(s, n, final)
                                            : ScanWindows<Portable, BIG5Bytes>(s, n, final);
}

}  // namespace cvscan::detail
