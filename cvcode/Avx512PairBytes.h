// The byte orders in which the AVX-512 steps queue pairs and put them back (vpermt2b
// indexes), shared by the scan's AVX-512 path and the word-aware converter's first pass:
// the raw words of a window's pairs from their lead bytes (first operand) and trail bytes
// (second), in order; and, from converted words, their first bytes and their second bytes.
// Constant data only.
#pragma once

#include <array>
#include <cstdint>

namespace cvscan::detail {

constexpr std::array<std::uint8_t, 64> Interleaved() {
    std::array<std::uint8_t, 64> at{};
    for (unsigned i = 0; i < 32; ++i) {
        at[2 * i] = static_cast<std::uint8_t>(i);
        at[2 * i + 1] = static_cast<std::uint8_t>(64 + i);
    }
    return at;
}
constexpr std::array<std::uint8_t, 64> EveryOther(unsigned first) {
    std::array<std::uint8_t, 64> at{};
    for (unsigned i = 0; i < 64; ++i) at[i] = static_cast<std::uint8_t>((2 * i + first) % 64);
    return at;
}
alignas(64) inline constexpr std::array<std::uint8_t, 64> kInterleaved = Interleaved();
alignas(64) inline constexpr std::array<std::uint8_t, 64> kFirstBytes = EveryOther(0);
alignas(64) inline constexpr std::array<std::uint8_t, 64> kSecondBytes = EveryOther(1);

}  // namespace cvscan::detail
