// The scan behind TCvCode's two conversions and cvconv's, on raw byte buffers: for whole
// strings, and for callers that convert one long byte string piece by piece (cvconv). The
// bytes are code-page bytes of the code set the scan reads (CodeSet.h, CodeSetRules.h);
// nothing here knows Unicode. A conversion works in place: each step overwrites the bytes it
// consumed with as many bytes of output, so the buffer keeps its length and every character
// its position. Reads nothing but the buffer and the constant tables, so it may be called
// from any thread.
#pragma once

#include "CodeSet.h"
#include "CodeSetRules.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvconvert {
class Findings;
struct Tally;
}  // namespace cvconvert

namespace cvscan {

// Converts data[0..n) in place, reading the code set `set`, scanning greedily from left to
// right, and returns how many bytes are converted. With `final`, the buffer ends the string:
// the last byte's partner is the terminating zero, and the result is n. Without it, the
// buffer is the beginning of a longer string: the scan stops where it would need the byte
// after the buffer and returns n - 1 when it stops on the last byte; that byte is left
// unchanged and must begin the next piece. Converting piece by piece in this way gives
// exactly the bytes of converting the whole string at once.
std::size_t Convert(CodeSet set, char* data, std::size_t n, bool final);

// The same contract and the same bytes, by the plain scan (ConvertStretch in
// CharacterScan.h): one step at a time. The fast path above hands its tail to it and is
// tested against it. With `findings`, every step is counted there: a pair converted, a pair
// whose table word is 0x2020 (blank), or a copied byte of 0x80 or above or pair of no
// character (passed), at its offset in the buffer.
std::size_t ConvertReference(CodeSet set, char* data, std::size_t n, bool final,
                             cvconvert::Findings* findings = nullptr);

// Convert, adding to `tally` the totals that ConvertReference counts in its findings (their
// offsets left out): the same bytes by the same fast path, counted from the bit masks that it
// finds anyway.
std::size_t ConvertCounting(CodeSet set, char* data, std::size_t n, bool final, cvconvert::Tally& tally);

// The ways Convert can take, from the narrowest: plain C++ (built everywhere), 16-byte SSE2
// (every x86-64 processor), 32-byte AVX2 with BMI1/2 and POPCNT, and 64-byte AVX-512 (F, BW,
// VL, VBMI, VBMI2, with the AVX2 path's) where the system also saves its registers; the last
// two chosen at run time where the processor has them. Each gives exactly the bytes of the
// reference scan, and counting, its totals.
enum class ScanPath { Portable, SSE2, AVX2, AVX512 };

// The paths built into this program that this processor runs, narrowest first.
std::vector<ScanPath> RunnablePaths();
// The path that Convert takes: the widest runnable one.
ScanPath ChosenPath();
const char* PathName(ScanPath path);
// Convert and ConvertCounting by the given path, for tests and benchmarks. Precondition:
// the path is runnable.
std::size_t ConvertWith(ScanPath path, CodeSet set, char* data, std::size_t n, bool final);
std::size_t ConvertWith(ScanPath path, CodeSet set, char* data, std::size_t n, bool final,
                        cvconvert::Tally& tally);

}  // namespace cvscan
