/*
 * Keeps the totals of a conversion and its first few findings of each kind, and works out the line
 * each of those stands on. Findings are stored without a line at first; passing the bytes they lie
 * in fills it in, so a piece's findings must be added before its bytes are passed. Both steps
 * share the kept lists, with indexes that part the findings already marked from those still
 * waiting. Joining merges another range's findings and shifts its marks by the lines counted here.
 */
#include "report/Account.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <tuple>

using cvconvert::Finding;

namespace {

// How many bytes of p[0..n) are line feeds, eight bytes at a time: a byte of x = word ^
// 0x0A0A... is zero exactly where the word holds a line feed, and a zero byte is the one
// whose high bit stays clear in ((x & 0x7F..) + 0x7F..) | x. The ones so found, a bit in
// each byte, are added up by a multiplication into the top byte.
std::size_t CountLineFeeds(const char* p, std::size_t n) {
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr std::uint64_t kFeeds = 0x0A0A0A0A0A0A0A0AULL;
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t x = word ^ kFeeds;
        // No carry crosses bytes, as 0x7F + 0x7F is 0xFE. A zero byte of x gives 0x7F, inverted
        // and shifted to 1; 0x80 gives 0xFF, so 0. The sum is at most 8 and fits the top byte.
        const std::uint64_t found = (~(((x & kLow7) + kLow7) | x | kLow7)) >> 7;
        count += static_cast<std::size_t>((found * kOnes) >> 56);
    }
    for (; i < n; ++i) count += p[i] == '\n';
    return count;
}

// The first `keep` of the two lists, each in place order, in place order.
std::vector<Placed> FirstOfBoth(const std::vector<Placed>& a, const std::vector<Placed>& b,
                                std::size_t keep) {
    std::vector<Placed> out;
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    // The first `keep` of each list suffice as input: a finding beyond them already has `keep`
    // earlier ones before it.
    if (out.size() > keep) out.resize(keep);
    return out;
}

}  // namespace

bool Placed::operator<(const Placed& other) const {
    return std::tie(record, field, finding.offset) <
           std::tie(other.record, other.field, other.finding.offset);
}

bool Account::WantsPlaces() const {
    return level_ >= Accounting::Places && (blank_.size() < kKept || passed_.size() < kKept);
}

bool Account::WantsPlaces(const cvconvert::Tally& met) const {
    // With five blanks kept, a piece of 3 blanks and none passed gives false, so its counts are
    // enough.
    return level_ >= Accounting::Places &&
           ((met.blank != 0 && blank_.size() < kKept) || (met.passed != 0 && passed_.size() < kKept));
}

void Account::Add(const cvconvert::Findings& met) {
    total_ += met.tally();
    for (auto* kept : {&blank_, &passed_}) {
        const auto& found = met.First(kept == &blank_ ? Finding::Kind::Blank : Finding::Kind::Passed);
        for (const Finding& f : found) {
            // A full list takes no more, though total_ has counted every finding.
            if (kept->size() == kKept) break;
            kept->push_back({f, record_, field_, {}});
        }
    }
}

const std::vector<Placed>& Account::First(Finding::Kind kind) const {
    return kind == Finding::Kind::Blank ? blank_ : passed_;
}

const Placed* Account::Earliest() const {
    const Placed* b = blank_.empty() ? nullptr : &blank_.front();
    const Placed* p = passed_.empty() ? nullptr : &passed_.front();
    if (b == nullptr || p == nullptr) return b == nullptr ? p : b;
    return *p < *b ? p : b;
}

void Account::CountTo(const char* text, std::uint64_t at, std::uint64_t offset) {
    const char* from = text + (passedTo_ - at);
    const std::size_t n = static_cast<std::size_t>(offset - passedTo_);
    if (const std::size_t feeds = CountLineFeeds(from, n); feeds != 0) {
        lines_ += feeds;
        // The count is not zero, so memrchr finds a feed. For "ab", a feed and "cd" from offset
        // 100, lineStart_ becomes 103.
        const auto* last = static_cast<const char*>(memrchr(from, '\n', n));
        lineStart_ = passedTo_ + static_cast<std::uint64_t>(last - from) + 1;
    }
    passedTo_ = offset;
}

void Account::Pass(const char* text, std::size_t n, std::uint64_t at) {
    if (inputStarts_ == nullptr || level_ < Accounting::Places) return;
    if (!passing_) {
        nextInput_ = static_cast<std::size_t>(
            std::lower_bound(inputStarts_->begin(), inputStarts_->end(), at) - inputStarts_->begin());
        passedTo_ = at;
        passing_ = true;
    }
    const std::uint64_t end = at + n;
    for (;;) {
        // The next place below `end` to mark: a kept finding, or where an input begins.
        std::uint64_t next = end;
        Placed* finding = nullptr;
        for (auto [kept, marked] : {std::pair{&blank_, &markedBlank_}, std::pair{&passed_, &markedPassed_}}) {
            if (*marked < kept->size() && (*kept)[*marked].finding.offset < next) {
                finding = &(*kept)[*marked];
                next = finding->finding.offset;
            }
        }
        // At equal offsets the finding goes first and the input on the next round, over zero
        // bytes, so both get the same mark. A start at `end` waits for the next call.
        const bool input = nextInput_ < inputStarts_->size() && (*inputStarts_)[nextInput_] < next;
        if (input) next = (*inputStarts_)[nextInput_];
        CountTo(text, at, next);
        if (input) {
            inputs_.push_back({nextInput_++, next, {lines_, lineStart_}});
        } else if (finding != nullptr) {
            finding->line = {lines_, lineStart_};
            ++(finding->finding.kind == Finding::Kind::Blank ? markedBlank_ : markedPassed_);
        } else {
            return;
        }
    }
}

LineMark Account::CountedOn(LineMark mark) const {
    mark.lines += lines_;
    // 0 means no feed before the mark in its own range, so the last one here still counts. With
    // lines_ 3 and lineStart_ 40, {0, 0} becomes {3, 40} and {2, 75} becomes {5, 75}.
    if (mark.lineStart == 0) mark.lineStart = lineStart_;
    return mark;
}

void Account::Join(const Account& other) {
    total_ += other.total_;
    auto countedOn = [this](std::vector<Placed> kept) {
        for (Placed& p : kept) p.line = CountedOn(p.line);
        return kept;
    };
    blank_ = FirstOfBoth(blank_, countedOn(other.blank_), kKept);
    passed_ = FirstOfBoth(passed_, countedOn(other.passed_), kKept);
    markedBlank_ = blank_.size();
    markedPassed_ = passed_.size();
    for (const InputMark& mark : other.inputs_)
        inputs_.push_back({mark.input, mark.offset, CountedOn(mark.line)});
    // Added last, because CountedOn above needs the lines as they stood before the other range.
    lines_ += other.lines_;
    if (other.lineStart_ != 0) lineStart_ = other.lineStart_;
}
