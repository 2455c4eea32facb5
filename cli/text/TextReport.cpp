/*
 * Findings() sets the base for a piece, the caller converts it, and Converted() then places what
 * was found and says how much may be written. In a strict run, Stop() turns the stored message
 * into an exception, so the caller can write the permitted bytes before calling it.
 */
#include "text/TextReport.h"

#include "Exception.h"

using cvconvert::Finding;

namespace {

// How many findings of each kind the report lists.
constexpr std::size_t kListed = 5;

}  // namespace

// One of each kind is enough for strict, since the earliest finding is one of those two.
TextReport::TextReport(cvscan::Direction direction, bool strict)
    : strict_(strict), report_(direction), findings_(strict ? 1 : kListed) {}

cvconvert::Findings* TextReport::Findings(std::uint64_t base) {
    findings_.base = base;
    return &findings_;
}

std::size_t TextReport::Converted(const char* text, std::size_t done) {
    const auto& blank = findings_.First(Finding::Kind::Blank);
    const auto& passed = findings_.First(Finding::Kind::Passed);
    // The new findings of both kinds, in the order of their offsets.
    while (placedBlank_ < blank.size() || placedPassed_ < passed.size()) {
        // Merges two lists: blanks at 3 and 9 with a passed one at 5 are placed as 3, 5, 9.
        const bool takeBlank =
            placedPassed_ == passed.size() ||
            (placedBlank_ < blank.size() && blank[placedBlank_].offset < passed[placedPassed_].offset);
        const Finding& f = takeBlank ? blank[placedBlank_++] : passed[placedPassed_++];
        std::string place = places_.Place(f.offset, text);
        if (strict_) {
            stop_ = report_.StrictMessage(f, place);
            // Offsets count from the start of the text: with base 4096, a finding at 4100 allows 4
            // bytes.
            return static_cast<std::size_t>(f.offset - findings_.base);
        }
        report_.Place(f, std::move(place));
    }
    places_.Pass(text, done);
    return done;
}

void TextReport::Stop() const {
    if (!stop_.empty()) throw Exception(stop_);
}
