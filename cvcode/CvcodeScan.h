// The scan behind TCvCode's two conversions, on raw byte buffers: for whole strings, and
// for callers that convert one long byte string piece by piece (cvconv). The bytes are
// GB2312 or Big5 code-page bytes; nothing here knows Unicode. A conversion works in
// place: each step overwrites the bytes it consumed with as many bytes of output, so the
// buffer keeps its length and every character its position. Reads nothing but the buffer
// and the constant tables, so it may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvconvert {
class Findings;
struct Tally;
}  // namespace cvconvert

namespace cvscan {

enum class Direction { GBtoBIG5, BIG5toGB };

// The code-pair rules on the two bytes of a pair, lead byte first.

// A GB2312 pair: lead 0xA1..0xF7, trail 0xA1..0xFE.
constexpr bool IsGBPair(std::uint8_t lead, std::uint8_t trail) {
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}
// The pair's index in GBOrder, with no range test: -15295..8930 over all byte values.
constexpr std::int32_t GBPairOffset(std::uint8_t lead, std::uint8_t trail) {
    return (lead - 0xA1) * 94 + (trail - 0xA1);
}
// A Big5 pair: lead 0xA1 or above (0xFF included), trail 0x40..0x7E or 0xA1..0xFE.
constexpr bool IsBIG5Pair(std::uint8_t lead, std::uint8_t trail) {
    return lead >= 0xA1 && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
}
// The pair's index in BIG5Order; -1 for a trail byte in neither range. No range test on
// the lead byte: -25277..14914 over all byte values.
constexpr std::int32_t BIG5PairOffset(std::uint8_t lead, std::uint8_t trail) {
    if (trail >= 0x40 && trail <= 0x7E) return (lead - 0xA1) * 157 + (trail - 0x40);
    if (trail >= 0xA1 && trail <= 0xFE) return (lead - 0xA1) * 157 + 63 + (trail - 0xA1);
    return -1;
}

// Whether the scan begins afresh after the byte `b` whatever came before it: `b` can neither
// begin a convertible pair nor end one (GB2312: below 0xA1, or 0xFF; Big5: below 0x40,
// 0x7F..0xA0, or 0xFF). A text cut after such a byte converts, part by part, as a whole.
constexpr bool IsResyncByte(Direction direction, std::uint8_t b) {
    if (direction == Direction::GBtoBIG5) return b < 0xA1 || b == 0xFF;
    return b < 0x40 || (b >= 0x7F && b <= 0xA0) || b == 0xFF;
}

// Converts data[0..n) in place, scanning greedily from left to right, and returns how
// many bytes are converted. With `final`, the buffer ends the string: the last byte's
// partner is the terminating zero, and the result is n. Without it, the buffer is the
// beginning of a longer string: the scan stops where it would need the byte after the
// buffer and returns n - 1 when it stops on the last byte; that byte is left unchanged and
// must begin the next piece. Converting piece by piece in this way gives exactly the bytes
// of converting the whole string at once.
std::size_t Convert(Direction direction, char* data, std::size_t n, bool final);

// The same contract and the same bytes, by the plain scan: one step at a time, each step
// testing the candidate pair, computing its offset and checking its range. The fast path
// above hands its tail to it and is tested against it. With `findings`, every step is
// counted there: a pair converted, a pair whose table word is 0x2020 (blank), or a copied
// byte of 0x80 or above (passed), at its offset in the buffer.
std::size_t ConvertReference(Direction direction, char* data, std::size_t n, bool final,
                             cvconvert::Findings* findings = nullptr);

// Convert, adding to `tally` the totals that ConvertReference counts in its findings (their
// offsets left out): the same bytes by the same fast path, counted from the bit masks that it
// finds anyway.
std::size_t ConvertCounting(Direction direction, char* data, std::size_t n, bool final,
                            cvconvert::Tally& tally);

// The ways Convert can take, from the narrowest: plain C++ (built everywhere), 16-byte SSE2
// (every x86-64 processor) and 32-byte AVX2 with BMI1/2 and POPCNT (chosen at run time where
// the processor has them). Each gives exactly the bytes of the reference scan, and counting,
// its totals.
enum class ScanPath { Portable, SSE2, AVX2 };

// The paths built into this program that this processor runs, narrowest first.
std::vector<ScanPath> RunnablePaths();
// The path that Convert takes: the widest runnable one.
ScanPath ChosenPath();
const char* PathName(ScanPath path);
// Convert and ConvertCounting by the given path, for tests and benchmarks. Precondition:
// the path is runnable.
std::size_t ConvertWith(ScanPath path, Direction direction, char* data, std::size_t n, bool final);
std::size_t ConvertWith(ScanPath path, Direction direction, char* data, std::size_t n, bool final,
                        cvconvert::Tally& tally);

}  // namespace cvscan
