/*
 * Counts what a conversion left blank or passed through, and keeps the first few of each kind with
 * their place in the whole text. Each Add function raises the tally first and stores a finding
 * only while its list has room.
 */
#include "Findings.h"

namespace cvconvert {

void Findings::AddBlank(std::size_t at, std::uint8_t lead, std::uint8_t trail) {
    // With keep_ at 5, a seventh blank makes the tally 7 while the list stays at 5.
    ++tally_.blank;
    if (blank_.size() < keep_) blank_.push_back({Finding::Kind::Blank, 2, {lead, trail}, base + at});
}

void Findings::AddPassed(std::size_t at, std::uint8_t byte, std::uint8_t next) {
    ++tally_.passed;
    // The length is 1 although two bytes are stored: the second is only context.
    if (passed_.size() < keep_) passed_.push_back({Finding::Kind::Passed, 1, {byte, next}, base + at});
}

void Findings::AddPassedPair(std::size_t at, std::uint8_t lead, std::uint8_t trail) {
    ++tally_.passed;
    if (passed_.size() < keep_) passed_.push_back({Finding::Kind::Passed, 2, {lead, trail}, base + at});
}

namespace {
Finding WithBytes(Finding::Kind kind, const std::uint8_t* bytes, std::size_t length, std::uint64_t offset) {
    Finding finding{kind, static_cast<std::uint8_t>(length), {}, offset};
    // Stops at the array's four bytes; those not filled stay 0 from the initializer.
    for (std::size_t i = 0; i < length && i < sizeof finding.bytes; ++i) finding.bytes[i] = bytes[i];
    return finding;
}
}  // namespace

void Findings::AddBlankBytes(std::size_t at, const std::uint8_t* bytes, std::size_t length) {
    ++tally_.blank;
    if (blank_.size() < keep_) blank_.push_back(WithBytes(Finding::Kind::Blank, bytes, length, base + at));
}

void Findings::AddPassedBytes(std::size_t at, const std::uint8_t* bytes, std::size_t length) {
    ++tally_.passed;
    if (passed_.size() < keep_) passed_.push_back(WithBytes(Finding::Kind::Passed, bytes, length, base + at));
}

const std::vector<Finding>& Findings::First(Finding::Kind kind) const {
    return kind == Finding::Kind::Blank ? blank_ : passed_;
}

}  // namespace cvconvert
