#include "Findings.h"

namespace cvconvert {

void Findings::AddBlank(std::size_t at, std::uint8_t lead, std::uint8_t trail) {
    ++tally_.blank;
    if (blank_.size() < keep_) blank_.push_back({Finding::Kind::Blank, 2, {lead, trail}, base + at});
}

void Findings::AddPassed(std::size_t at, std::uint8_t byte, std::uint8_t next) {
    ++tally_.passed;
    if (passed_.size() < keep_) passed_.push_back({Finding::Kind::Passed, 1, {byte, next}, base + at});
}

void Findings::AddPassedPair(std::size_t at, std::uint8_t lead, std::uint8_t trail) {
    ++tally_.passed;
    if (passed_.size() < keep_) passed_.push_back({Finding::Kind::Passed, 2, {lead, trail}, base + at});
}

const std::vector<Finding>& Findings::First(Finding::Kind kind) const {
    return kind == Finding::Kind::Blank ? blank_ : passed_;
}

}  // namespace cvconvert
