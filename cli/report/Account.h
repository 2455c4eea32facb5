// What a conversion met, for cvconv's summaries, --report and --strict: how many code pairs
// were converted, were left without counterpart and how many were passed through (stray
// bytes, pairs of no character), and
// the first few findings of each kind with their places. A run's work is cut into ranges (the
// parts of a text, the ranges of a table's records, its memo file) that threads convert
// side by side: each range keeps an account of its own, and the accounts are joined in the
// order of the ranges, so that the findings kept are the first of the whole run whatever the
// number of threads. In text mode an account also counts the lines of the bytes it has seen,
// so that a finding's line and column in its input are known once the accounts before it are
// joined. Not thread-safe: one thread fills an account.
#pragma once

#include "Findings.h"
#include "report/Accounting.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The lines of a text before an offset: how many line feeds (0x0A) lie before it, and the
// offset right after the last of them (0 when there is none). Counted from the start of a
// range until its account is joined to those before it.
struct LineMark {
    std::uint64_t lines = 0;
    std::uint64_t lineStart = 0;
};

// A finding and where it was met: in a table, the record (from 1) and the field's index, the
// finding's offset counted within the field's text; in a text, record 0 and field 0, the
// offset in the whole text, and the lines before it.
struct Placed {
    cvconvert::Finding finding;
    std::uint64_t record = 0;
    std::uint32_t field = 0;
    LineMark line;

    bool operator<(const Placed& other) const;  // by record, field and offset
};

// Where input number `input` of a text begins, and the lines before it.
struct InputMark {
    std::size_t input;
    std::uint64_t offset;
    LineMark line;
};

class Account {
public:
    // The findings of each kind kept with their places, at the levels that keep places.
    static constexpr std::size_t kKept = 5;

    explicit Account(Accounting level = Accounting::None) : level_(level) {}

    Accounting Level() const { return level_; }

    // An empty account of this one's kind (its level, and whether it counts lines), for
    // another range of the same work.
    Account ForAnotherRange() const {
        Account other(level_);
        other.inputStarts_ = inputStarts_;
        return other;
    }

    // Text mode: from now on, at the levels that keep places, Pass counts lines and marks the
    // inputs that begin in what it passes. `inputStarts` holds the offsets where the inputs
    // begin, in order; it outlives the account and may grow, but holds every input begun in a
    // range before its bytes pass.
    void CountLines(const std::vector<std::uint64_t>* inputStarts) { inputStarts_ = inputStarts; }

    // Table mode: the record and field of the conversions that follow.
    void Enter(std::uint64_t record, std::uint32_t field) {
        record_ = record;
        field_ = field;
    }

    // Whether a finding met now might be kept with its place: the level keeps places and a
    // kind has room left.
    bool WantsPlaces() const;
    // ... and whether a piece whose counts are `met` holds such a finding.
    bool WantsPlaces(const cvconvert::Tally& met) const;

    // Adds the counts of a piece converted without places; precondition: !WantsPlaces(met).
    void AddCounts(const cvconvert::Tally& met) { total_ += met; }
    // Adds what a piece converted with places met: its counts, and its findings (at offsets
    // met.base + i) in the record and field entered, while there is room.
    void Add(const cvconvert::Findings& met);

    // Text mode: text[0..n) are the bytes of the text from offset `at` as converted, each
    // passed once and in order; the lines are counted, and the findings and input starts
    // among them get their marks. Nothing when lines are not counted.
    void Pass(const char* text, std::size_t n, std::uint64_t at);

    // With --strict, the finding at which the run stops: the first met, of either kind.
    // nullptr below that level or while nothing is met.
    const Placed* StopsAt() const { return level_ == Accounting::Strict ? Earliest() : nullptr; }

    // Adds the account of another range, whose work is done: in a text, the range that
    // follows this one's (its lines are counted on from this one's); in a table, any other
    // (its findings fall in among these by record, field and offset).
    void Join(const Account& other);

    const cvconvert::Tally& Total() const { return total_; }
    // The kept findings of one kind, in the order of their places.
    const std::vector<Placed>& First(cvconvert::Finding::Kind kind) const;
    // The first kept finding of either kind, or nullptr.
    const Placed* Earliest() const;
    // Text mode: the inputs that begin in the bytes passed, in order.
    const std::vector<InputMark>& Inputs() const { return inputs_; }

private:
    // Counts the lines up to `offset` of the bytes being passed, text[0] at `at`.
    void CountTo(const char* text, std::uint64_t at, std::uint64_t offset);
    // A mark of a range that follows this one's, counted on from this one's lines.
    LineMark CountedOn(LineMark mark) const;

    Accounting level_;
    cvconvert::Tally total_;
    std::vector<Placed> blank_, passed_;
    std::uint64_t record_ = 0;
    std::uint32_t field_ = 0;

    // Line counting (text mode).
    const std::vector<std::uint64_t>* inputStarts_ = nullptr;
    std::vector<InputMark> inputs_;
    std::size_t nextInput_ = 0;    // the first of *inputStarts_ not yet marked
    bool passing_ = false;         // whether nextInput_ has been found
    std::uint64_t passedTo_ = 0;   // where the bytes passed end
    std::uint64_t lines_ = 0;      // line feeds passed
    std::uint64_t lineStart_ = 0;  // after the last of them; 0: none
    std::size_t markedBlank_ = 0;  // of the kept findings of each kind, how many have marks
    std::size_t markedPassed_ = 0;
};
