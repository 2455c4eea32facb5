// One thread's transcoder for the values of a table (a character field's value, a memo's text
// piece by piece), with what it takes to keep an account at the account's level: nothing
// counted below Counts; the counts of a piece; while the account would still keep a finding
// with its place, the findings at their offsets in the value's text. Not thread-safe: one a
// thread.
#pragma once

#include "Transcoder.h"
#include "report/Account.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class FieldTranscoder {
public:
    // A clone of `prototype`, for the thread that makes it.
    explicit FieldTranscoder(const cvconvert::Transcoder& prototype) : transcoder_(prototype.Clone()) {}

    // The whole text in[0..n), converted into a buffer of this object's, valid until the next
    // call; adds to `account` what its level asks for, and the counts to `met` when given.
    std::string_view Convert(const char* in, std::size_t n, Account& account,
                             cvconvert::Tally* met = nullptr);

    // A piece of a longer text by Transcoder::Convert's contract, into `out` (room for
    // Bound(n) bytes), the piece beginning at offset `at` of its text; accounted as Convert.
    cvconvert::Transcoder::Done ConvertPiece(const char* in, std::size_t n, bool final, std::uint64_t at,
                                             char* out, Account& account, cvconvert::Tally* met = nullptr);

    std::size_t Bound(std::size_t n) const { return transcoder_->OutputBound(n); }
    std::size_t MaxCarry() const { return transcoder_->MaxCarry(); }

private:
    std::unique_ptr<cvconvert::Transcoder> transcoder_;
    std::string out_;
};
