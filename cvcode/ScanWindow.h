// Inside the scan: the steps that every path of Convert shares. A path looks at the text in
// windows of 64 bytes and finds, with instructions of its own width, which bytes may begin a
// code pair and which may end one (a bit per byte); from these, PairFinder finds at once every
// pair that the greedy scan takes in the window, whatever came before it, and the pairs are
// converted through one table indexed by their two raw bytes. Counting (ConvertCounting)
// takes the same steps and counts from the same bit masks. Reads the tables only; safe from
// any thread.
#pragma once

#include "CvcodeScan.h"
#include "Findings.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The x86 paths, SSE2 and AVX2, are built wherever the compiler targets x86 with SSE2;
// CVSCAN_PORTABLE builds the scan as a machine without them does, the portable path alone.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && \
    (defined(__GNUC__) || defined(__clang__)) && !defined(CVSCAN_PORTABLE)
#define CVSCAN_X86_PATHS 1
#else
#define CVSCAN_X86_PATHS 0
#endif

namespace cvscan::detail {

inline constexpr std::size_t kWindow = 64;
// A text's last bytes from this many on are converted as a padded window rather than by the
// reference scan (below it, the window's fixed cost is more than the scan's).
inline constexpr std::size_t kPaddedTailFrom = 16;

// The byte ranges of a pair, per code: a lead byte 0xA1..kLeadLast, a trail byte 0xA1..0xFE
// and, in Big5, also 0x40..0x7E. (A Big5 lead byte 0xFF passes the pair test but lies past
// the table, so the scan copies it: it begins no pair.)
struct GBBytes {
    static constexpr Direction kDirection = Direction::GBtoBIG5;
    static constexpr std::uint8_t kLeadLast = 0xF7;
    static constexpr bool kLowTrails = false;
};
struct BIG5Bytes {
    static constexpr Direction kDirection = Direction::BIG5toGB;
    static constexpr std::uint8_t kLeadLast = 0xFE;
    static constexpr bool kLowTrails = true;
};

// Per window, bit i set when byte i may begin a pair (lead) and when it may end one (trail).
struct WindowMasks {
    std::uint64_t lead;
    std::uint64_t trail;
};

// The table of a direction over every 16-bit value: at the value that a pair's two bytes
// make when read as one little-endian word (lead byte low), the converted pair in the same
// order, ready to be stored back. Only the entries of valid pairs are read.
const std::uint16_t* PairTable(Direction direction);

// Bit i set: a pair of the greedy scan begins at byte i of the window. A window of hanzi has
// its pairs at every even byte, or at every odd byte when an odd number of single bytes came
// before them (its last pair then ends in the next window).
inline constexpr std::uint64_t kEvenPairs = 0x5555555555555555u;
inline constexpr std::uint64_t kOddPairs = 0xAAAAAAAAAAAAAAAAu;

// Where the greedy scan takes its pairs in consecutive windows: what one window passes to
// the next is whether the last pair of the one before took its first byte.
class PairFinder {
public:
    // The pairs of the window, given its masks and whether the byte after the window may
    // end a pair (that byte must exist).
    std::uint64_t Starts(WindowMasks m, bool nextIsTrail) {
        // Bit i of `candidates`: a pair may begin at i. A byte that the last pair of the
        // window before took as its trail begins none.
        const std::uint64_t candidates =
            m.lead & ((m.trail >> 1) | (std::uint64_t{nextIsTrail} << 63)) & ~carry_;
        // The greedy scan takes, in each run of consecutive candidates, the first and every
        // second after it. Adding each run's first bit where it is even clears the runs that
        // start at even bits (the carry runs off their end) and leaves the others: so within
        // a run the sum's bit tells the run's parity, and the pairs are the candidates whose
        // position has the parity of their run's start.
        const std::uint64_t runStarts = candidates & ~(candidates << 1);
        const std::uint64_t sum = candidates + (runStarts & kEvenPairs);
        const std::uint64_t starts = candidates & (sum ^ kEvenPairs);
        carry_ = starts >> 63;
        return starts;
    }

    // Bit 0 set when the last pair of the window before took the next window's first byte.
    std::uint64_t TakesFirst() const { return carry_; }

    // Where the scan stands after the windows before `pos`: at `pos`, or past its byte when
    // the last window's last pair took it.
    std::size_t Resume(std::size_t pos) const { return pos + static_cast<std::size_t>(carry_); }

private:
    std::uint64_t carry_ = 0;
};

// A blank pair, one that has no counterpart, converts to two spaces.
inline constexpr std::uint16_t kBlankWord = 0x2020;

// How many of the 4 converted pairs in `words` (as read from the text) are blank: a blank
// pair's lane of `x` is zero, and only a zero lane keeps its top bit clear once its low 15
// bits are added to 0x7FFF and the lane itself is or-ed in (no carry leaves a lane).
inline unsigned BlankPairs(std::uint64_t words) {
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFu;
    const std::uint64_t x = words ^ 0x2020202020202020u;
    return static_cast<unsigned>(std::popcount(~(((x & kLow15) + kLow15) | x | kLow15)));
}

// Converts, in place, the pairs of the window at p that `starts` marks. Two at a time: both
// pairs read before either is written, so that when only one is left the second may repeat
// it, reading and writing the same bytes again. With kCounts, returns how many of the pairs
// are blank (a repeated pair counted once); otherwise 0.
template <bool kCounts = false>
inline unsigned ConvertPairs(const std::uint16_t* table, std::uint8_t* p, std::uint64_t starts) {
    unsigned blank = 0;
    while (starts != 0) {
        const unsigned i = static_cast<unsigned>(std::countr_zero(starts));
        starts &= starts - 1;
        const bool two = starts != 0;
        const unsigned j = two ? static_cast<unsigned>(std::countr_zero(starts)) : i;
        starts &= starts - 1;
        std::uint16_t first, second;
        std::memcpy(&first, p + i, 2);
        std::memcpy(&second, p + j, 2);
        // Counted before the pairs are written: a write to the text might change the table
        // for all the compiler knows, and it would read the entries again.
        if constexpr (kCounts) blank += (table[first] == kBlankWord) + (two && table[second] == kBlankWord);
        std::memcpy(p + j, &table[second], 2);
        std::memcpy(p + i, &table[first], 2);
    }
    return blank;
}

// Converts, in place, the 32 pairs from p on: each 4 pairs read as one 64-bit word, their
// table entries put together and written as one. With kCounts, returns how many of the pairs
// are blank; otherwise 0.
template <bool kCounts = false>
inline unsigned ConvertRow(const std::uint16_t* table, std::uint8_t* p) {
    std::uint64_t clearLeads = 0;  // the output's lead bytes below 0x80: a blank pair's is 0x20
    for (unsigned at = 0; at < kWindow; at += 8) {
        std::uint64_t pairs;
        std::memcpy(&pairs, p + at, 8);
        const std::uint64_t words =
            std::uint64_t{table[pairs & 0xFFFF]} | std::uint64_t{table[pairs >> 16 & 0xFFFF]} << 16 |
            std::uint64_t{table[pairs >> 32 & 0xFFFF]} << 32 | std::uint64_t{table[pairs >> 48]} << 48;
        std::memcpy(p + at, &words, 8);
        if constexpr (kCounts) clearLeads |= ~words & 0x0080008000800080u;
    }
    unsigned blank = 0;
    if constexpr (kCounts) {
        // Seldom any, and then the row's output is read again, word by word as it was written,
        // to count its blank pairs exactly.
        for (unsigned at = 0; clearLeads != 0 && at < kWindow; at += 8) {
            std::uint64_t words;
            std::memcpy(&words, p + at, 8);
            blank += BlankPairs(words);
        }
    }
    return blank;
}

// Whether `b` may end a pair of the code.
template <class Code>
constexpr bool IsTrail(std::uint8_t b) {
    return (b >= 0xA1 && b <= 0xFE) || (Code::kLowTrails && b >= 0x40 && b <= 0x7E);
}

// The scan by windows, for a path that gives a window's masks (Path::Masks<Code>): windows
// of 64 bytes while the byte after the window exists, then the rest by the reference scan
// from where they left it. Same contract as Convert. A path instantiates it inside a
// function compiled for its instructions, which takes it in whole. A window of pairs only
// is converted a row at a time; any other pair by pair.
//
// With kCounts, adds to `tally` what the reference scan with findings counts. In a window,
// the pairs are its starts, and the bytes passed are those of 0x80 or above (Path::HighBytes,
// taken before the window is converted) that no pair took: neither a start, nor the byte after
// one, nor the first byte when the window before took it.
template <class Path, class Code, bool kCounts = false>
std::size_t ScanWindows(std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally* tally = nullptr) {
    const std::uint16_t* table = PairTable(Code::kDirection);
    std::uint64_t pairs = 0, blank = 0, passed = 0;
    // Converts the window at p, whose next byte is p[kWindow], taking up where `finder` left.
    auto window = [&](PairFinder& finder, std::uint8_t* p) {
        const std::uint64_t takenFirst = finder.TakesFirst();
        const std::uint64_t starts = finder.Starts(Path::template Masks<Code>(p), IsTrail<Code>(p[kWindow]));
        if constexpr (kCounts) {
            pairs += static_cast<std::uint64_t>(std::popcount(starts));
            passed += static_cast<std::uint64_t>(
                std::popcount(Path::HighBytes(p) & ~(starts | starts << 1 | takenFirst)));
        }
        if (starts == kEvenPairs)
            blank += ConvertRow<kCounts>(table, p);
        else if (starts == kOddPairs)
            blank += ConvertRow<kCounts>(table, p + 1);
        else
            blank += ConvertPairs<kCounts>(table, p, starts);
    };
    PairFinder finder;
    std::size_t pos = 0;
    for (; n - pos > kWindow; pos += kWindow) window(finder, s + pos);
    const std::size_t from = finder.Resume(pos);
    const std::size_t rest = n - from;  // at most one window
    std::size_t done = n;
    if (final && rest >= kPaddedTailFrom) {
        // The last bytes of the text, in a window of their own padded with zeros: a zero byte
        // ends no pair, as the terminating zero does not, so the window takes the very pairs
        // that the scan takes at the text's end. Short texts, such as a table's fields, so go
        // the fast way too.
        alignas(kWindow) std::uint8_t last[2 * kWindow] = {};
        std::memcpy(last, s + from, rest);
        PairFinder fresh;
        window(fresh, last);
        std::memcpy(s + from, last, rest);
    } else if constexpr (!kCounts) {
        done = from + ConvertReference(Code::kDirection, reinterpret_cast<char*>(s) + from, rest, final);
    } else {
        cvconvert::Findings tail(0);
        done =
            from + ConvertReference(Code::kDirection, reinterpret_cast<char*>(s) + from, rest, final, &tail);
        *tally += tail.tally();
    }
    if constexpr (kCounts) *tally += cvconvert::Tally{pairs - blank, blank, passed};
    return done;
}

// The paths, each by ScanWindows: ConvertPortable, ConvertSse2 and ConvertAvx2 with the
// contract of Convert, CountPortable, CountSse2 and CountAvx2 with that of ConvertCounting.
std::size_t ConvertPortable(Direction direction, std::uint8_t* s, std::size_t n, bool final);
std::size_t CountPortable(Direction direction, std::uint8_t* s, std::size_t n, bool final,
                          cvconvert::Tally& tally);
#if CVSCAN_X86_PATHS
std::size_t ConvertSse2(Direction direction, std::uint8_t* s, std::size_t n, bool final);
std::size_t CountSse2(Direction direction, std::uint8_t* s, std::size_t n, bool final,
                      cvconvert::Tally& tally);
std::size_t ConvertAvx2(Direction direction, std::uint8_t* s, std::size_t n, bool final);
std::size_t CountAvx2(Direction direction, std::uint8_t* s, std::size_t n, bool final,
                      cvconvert::Tally& tally);
#endif

}  // namespace cvscan::detail
