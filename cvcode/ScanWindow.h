// Inside the scan: the steps that every path of Convert shares. A path looks at the text in
// windows of 64 bytes and finds, with instructions of its own width, which bytes may begin a
// code pair and which may end one (a bit per byte, by the code set's rules in
// CodeSetRules.h); from these, PairFinder finds at once every pair that the greedy scan takes
// in the window, whatever came before it, and the pairs are converted through one table
// indexed by their two raw bytes (PairTables.h), window by window (ByMasks) or, by a path of
// its own, a chunk of windows at a time. Counting (ConvertCounting) takes the same steps and
// counts from the same bit masks. Reads the tables only; safe from any thread.
#pragma once

#include "CharacterScan.h"
#include "CvcodeScan.h"
#include "Findings.h"
#include "PairTables.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// The x86 paths, SSE2, AVX2 and AVX-512, are built wherever the compiler targets x86 with SSE2;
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

// Per window, bit i set when byte i may begin a pair (lead) and when it may end one (trail).
struct WindowMasks {
    std::uint64_t lead;
    std::uint64_t trail;
};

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
        return Starts(m.lead, (m.trail >> 1) | (std::uint64_t{nextIsTrail} << 63));
    }

    // The same, given which bytes may begin a pair and, at bit i, whether byte i + 1 may end
    // one (the window's trail mask taken one byte on, the byte after the window at bit 63).
    std::uint64_t Starts(std::uint64_t lead, std::uint64_t trailAfter) {
        // Bit i of `candidates`: a pair may begin at i. A byte that the last pair of the
        // window before took as its trail begins none.
        const std::uint64_t candidates = lead & trailAfter & ~carry_;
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

// Bit 15 of each 16-bit lane of `x` that is zero, the other bits clear: only a zero lane keeps
// its top bit clear once its low 15 bits are added to 0x7FFF and the lane itself is or-ed in
// (no carry leaves a lane).
inline std::uint64_t ZeroLanes(std::uint64_t x) {
    constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFu;
    return ~(((x & kLow15) + kLow15) | x | kLow15);
}

// How many of the 4 converted pairs in `words` (as read from the text) are blank.
inline unsigned BlankPairs(std::uint64_t words) {
    return static_cast<unsigned>(std::popcount(ZeroLanes(words ^ 0x2020202020202020u)));
}

// What converting pairs counts: those left blank and those copied unchanged (passed).
struct PairCounts {
    unsigned blank = 0;
    unsigned passed = 0;
};

// How many of the 4 pairs in `pairs` (as read from the text), whose entries are `words`, a
// scan of `kSet` copies unchanged: such a pair is its own entry, and seldom any pair is, so
// only those are looked up in the passed set.
template <CodeSet kSet>
inline unsigned PassedPairs(std::uint64_t pairs, std::uint64_t words) {
    if constexpr (!HasPassedPairs(kSet)) {
        return 0;
    } else {
        unsigned passed = 0;
        for (std::uint64_t same = ZeroLanes(pairs ^ words); same != 0; same &= same - 1) {
            const unsigned lane = static_cast<unsigned>(std::countr_zero(same)) / 16;
            passed += IsPassedPair(kSet, static_cast<std::uint16_t>(pairs >> (16 * lane)));
        }
        return passed;
    }
}

// Converts, in place, the pairs of the window at p that `starts` marks. Two at a time: both
// pairs read before either is written, so that when only one is left the second may repeat
// it, reading and writing the same bytes again. With kCounts, returns how many of the pairs
// are blank and passed (a repeated pair counted once); otherwise nothing.
template <CodeSet kSet, bool kCounts = false>
inline PairCounts ConvertPairs(const std::uint16_t* table, std::uint8_t* p, std::uint64_t starts) {
    PairCounts counts;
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
        if constexpr (kCounts) {
            counts.blank += (table[first] == kBlankWord) + (two && table[second] == kBlankWord);
            if constexpr (HasPassedPairs(kSet))
                counts.passed += IsPassedPair(kSet, first) + (two && IsPassedPair(kSet, second));
        }
        std::memcpy(p + j, &table[second], 2);
        std::memcpy(p + i, &table[first], 2);
    }
    return counts;
}

// Converts, in place, the 32 pairs from p on: each 4 pairs read as one 64-bit word, their
// table entries put together and written as one. With kCounts, returns how many of the pairs
// are blank and passed; otherwise nothing.
template <CodeSet kSet, bool kCounts = false>
inline PairCounts ConvertRow(const std::uint16_t* table, std::uint8_t* p) {
    std::uint64_t clearLeads = 0;  // the output's lead bytes below 0x80: a blank pair's is 0x20
    PairCounts counts;
    for (unsigned at = 0; at < kWindow; at += 8) {
        std::uint64_t pairs;
        std::memcpy(&pairs, p + at, 8);
        const std::uint64_t words =
            std::uint64_t{table[pairs & 0xFFFF]} | std::uint64_t{table[pairs >> 16 & 0xFFFF]} << 16 |
            std::uint64_t{table[pairs >> 32 & 0xFFFF]} << 32 | std::uint64_t{table[pairs >> 48]} << 48;
        std::memcpy(p + at, &words, 8);
        if constexpr (kCounts) {
            clearLeads |= ~words & 0x0080008000800080u;
            counts.passed += PassedPairs<kSet>(pairs, words);
        }
    }
    if constexpr (kCounts) {
        // Seldom any, and then the row's output is read again, word by word as it was written,
        // to count its blank pairs exactly.
        for (unsigned at = 0; clearLeads != 0 && at < kWindow; at += 8) {
            std::uint64_t words;
            std::memcpy(&words, p + at, 8);
            counts.blank += BlankPairs(words);
        }
    }
    return counts;
}

// What the windows of a counting scan (kCounts) found, to be added up with the tail's: the
// pairs (the starts, of which those whose entry is blank and those copied unchanged are counted
// again as such), and the bytes passed alone: those of 0x80 or above (taken before the window
// is converted) that no pair took: neither a start, nor the byte after one, nor the first byte
// when the window before took it.
struct WindowCounts {
    std::uint64_t pairs = 0;
    std::uint64_t blank = 0;
    std::uint64_t passedPairs = 0;
    std::uint64_t passedBytes = 0;

    void AddWindow(std::uint64_t starts, std::uint64_t high, std::uint64_t takenFirst) {
        pairs += static_cast<std::uint64_t>(std::popcount(starts));
        passedBytes += static_cast<std::uint64_t>(std::popcount(high & ~(starts | starts << 1 | takenFirst)));
    }
    void Add(PairCounts counts) {
        blank += counts.blank;
        passedPairs += counts.passed;
    }
    cvconvert::Tally Totals() const {
        return {pairs - blank - passedPairs, blank, passedPairs + passedBytes};
    }
};

// Converts, in place, the pairs of the window at p that `starts` marks: a window of pairs
// only a row at a time, any other pair by pair. With kCounts, returns what they count.
template <CodeSet kSet, bool kCounts>
inline PairCounts ConvertWindow(const std::uint16_t* table, std::uint8_t* p, std::uint64_t starts) {
    if (starts == kEvenPairs) return ConvertRow<kSet, kCounts>(table, p);
    if (starts == kOddPairs) return ConvertRow<kSet, kCounts>(table, p + 1);
    return ConvertPairs<kSet, kCounts>(table, p, starts);
}

// The windows of a path that gives a window's masks (Masks::Masks<kSet> and
// Masks::HighBytes), converted one after the other by ConvertWindow.
// Windows<kSet, kCounts>(s, n, counts) converts the windows of 64 bytes from s on while the
// byte after the window exists (it is read, not converted), adds to `counts` with kCounts,
// and returns where the scan stands after them.
template <class Masks>
struct ByMasks {
    template <CodeSet kSet, bool kCounts>
    static std::size_t Windows(std::uint8_t* s, std::size_t n, WindowCounts& counts) {
        static constexpr PairRules kRules = RulesOf(kSet);
        const std::uint16_t* table = PairTable(kSet);
        PairFinder finder;
        std::size_t pos = 0;
        for (; n - pos > kWindow; pos += kWindow) {
            std::uint8_t* p = s + pos;
            const std::uint64_t takenFirst = finder.TakesFirst();
            const std::uint64_t starts =
                finder.Starts(Masks::template Masks<kSet>(p), kRules.IsTrail(p[kWindow]));
            if constexpr (kCounts) counts.AddWindow(starts, Masks::HighBytes(p), takenFirst);
            const PairCounts found = ConvertWindow<kSet, kCounts>(table, p, starts);
            if constexpr (kCounts) counts.Add(found);
        }
        return finder.Resume(pos);
    }
};

// The scan by windows, for a path that converts them (Path::Windows, as ByMasks has it):
// the windows, then the rest by the reference scan from where they left it. Same contract as
// Convert. A path instantiates it inside a function compiled for its instructions, which
// takes it in whole.
//
// With kCounts, adds to `tally` what the reference scan with findings counts.
template <class Path, CodeSet kSet, bool kCounts = false>
std::size_t ScanWindows(std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally* tally = nullptr) {
    WindowCounts counts;
    const std::size_t from = Path::template Windows<kSet, kCounts>(s, n, counts);
    const std::size_t rest = n - from;  // at most one window
    std::size_t done = n;
    if (final && rest >= kPaddedTailFrom) {
        // The last bytes of the text, in a window of their own padded with zeros: a zero byte
        // ends no pair, as the terminating zero does not, so the window takes the very pairs
        // that the scan takes at the text's end. Short texts, such as a table's fields, so go
        // the fast way too.
        alignas(kWindow) std::uint8_t last[2 * kWindow] = {};
        std::memcpy(last, s + from, rest);
        Path::template Windows<kSet, kCounts>(last, kWindow + 1, counts);
        std::memcpy(s + from, last, rest);
    } else if constexpr (!kCounts) {
        done = ConvertStretch<kSet>(s, from, n, final, nullptr);
    } else {
        cvconvert::Findings tail(0);
        done = ConvertStretch<kSet>(s, from, n, final, &tail);
        *tally += tail.tally();
    }
    if constexpr (kCounts) *tally += counts.Totals();
    return done;
}

// ScanWindows for the code set `set`, each one instantiated.
template <class Path, bool kCounts = false>
inline std::size_t ScanWindowsOf(CodeSet set, std::uint8_t* s, std::size_t n, bool final,
                                 cvconvert::Tally* tally = nullptr) {
    switch (set) {
        case CodeSet::GB2312:
            return ScanWindows<Path, CodeSet::GB2312, kCounts>(s, n, final, tally);
        case CodeSet::Big5:
            return ScanWindows<Path, CodeSet::Big5, kCounts>(s, n, final, tally);
        case CodeSet::CP936:
            return ScanWindows<Path, CodeSet::CP936, kCounts>(s, n, final, tally);
        case CodeSet::CP950:
            return ScanWindows<Path, CodeSet::CP950, kCounts>(s, n, final, tally);
    }
    return 0;
}

// The paths, each by ScanWindows: ConvertPortable, ConvertSse2, ConvertAvx2 and
// ConvertAvx512 with the contract of Convert, CountPortable, CountSse2, CountAvx2 and
// CountAvx512 with that of ConvertCounting.
std::size_t ConvertPortable(CodeSet set, std::uint8_t* s, std::size_t n, bool final);
std::size_t CountPortable(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally);
#if CVSCAN_X86_PATHS
std::size_t ConvertSse2(CodeSet set, std::uint8_t* s, std::size_t n, bool final);
std::size_t CountSse2(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally);
std::size_t ConvertAvx2(CodeSet set, std::uint8_t* s, std::size_t n, bool final);
std::size_t CountAvx2(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally);
std::size_t ConvertAvx512(CodeSet set, std::uint8_t* s, std::size_t n, bool final);
std::size_t CountAvx512(CodeSet set, std::uint8_t* s, std::size_t n, bool final, cvconvert::Tally& tally);
#endif

}  // namespace cvscan::detail
