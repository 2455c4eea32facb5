// What a conversion met besides the pairs it converted: code pairs without counterpart
// (written as two spaces), and what it copied unchanged: bytes of 0x80 or above that were
// part of no code pair of the source code set, and code pairs that stand for no character
// (the user-defined areas of a code page). Counts every kind and keeps the first few of each
// with their offsets, for cvconv's --report, --strict and table summaries, whose account keeps
// them across pieces and threads. Not thread-safe: one Findings a conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cvconvert {

// How many code pairs a conversion converted and left blank, and how many bytes and pairs it
// passed through unchanged.
struct Tally {
    std::uint64_t converted = 0;  // code pairs given their counterpart
    std::uint64_t blank = 0;      // code pairs with no counterpart: written as two spaces
    std::uint64_t passed = 0;     // copied unchanged: bytes 0x80..0xFF in no code pair, and
                                  // code pairs of no character (each counts once)

    Tally& operator+=(const Tally& other) {
        converted += other.converted;
        blank += other.blank;
        passed += other.passed;
        return *this;
    }
    bool operator==(const Tally& other) const = default;
};

struct Finding {
    enum class Kind : std::uint8_t { Blank, Passed };
    Kind kind;
    // 2 for a code pair, 1 for a byte; in UTF-8 (AddBlankBytes, AddPassedBytes) 1 to 4: a
    // character, or the bytes of one invalid sequence.
    std::uint8_t length;
    // The source bytes, as they were before the conversion; those past `length` are 0, but
    // for a passed byte of a code page bytes[1] is the byte that followed it (0 at the end of
    // the text): with it, the byte may begin a character of a wider code set that a report
    // can show.
    std::uint8_t bytes[4];
    std::uint64_t offset;  // of the first byte, in the whole text
};

class Findings {
public:
    // Keeps the first `keep` findings of each kind.
    explicit Findings(std::size_t keep = 5) : keep_(keep) {}

    // Whether it keeps any finding with its offset. One that keeps none (made with keep 0)
    // wants only the tally, which a converter may count by a faster path than step by step.
    bool KeepsPlaces() const { return keep_ != 0; }

    // The offset in the whole text of the buffer being converted; converters report offsets
    // within their buffer, and Findings adds this.
    std::uint64_t base = 0;

    void AddConverted(std::uint64_t pairs) { tally_.converted += pairs; }
    void AddBlank(std::size_t at, std::uint8_t lead, std::uint8_t trail);
    void AddPassed(std::size_t at, std::uint8_t byte, std::uint8_t next = 0);
    // A code pair copied unchanged: one that stands for no character of the code page.
    void AddPassedPair(std::size_t at, std::uint8_t lead, std::uint8_t trail);
    // A character of `length` source bytes (1..4) that the output's code set cannot hold,
    // written as two spaces; and source bytes copied unchanged that are no character (in
    // UTF-8: a stray byte, a cut, overlong or surrogate sequence, one above U+10FFFF),
    // counted once.
    void AddBlankBytes(std::size_t at, const std::uint8_t* bytes, std::size_t length);
    void AddPassedBytes(std::size_t at, const std::uint8_t* bytes, std::size_t length);
    // Adds counts whose findings come without their offsets. Precondition: !KeepsPlaces(),
    // since one that keeps places would miss these from its first findings.
    void AddCounts(const Tally& counts) { tally_ += counts; }

    const Tally& tally() const { return tally_; }
    // The kept findings of one kind, in the order of their offsets.
    const std::vector<Finding>& First(Finding::Kind kind) const;

private:
    std::size_t keep_;
    Tally tally_;
    std::vector<Finding> blank_;
    std::vector<Finding> passed_;
};

}  // namespace cvconvert
