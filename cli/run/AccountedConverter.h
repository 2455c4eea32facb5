// One thread's converter, with what it takes to keep an account of what it converts at the
// account's level: the converter's counting path for every piece, and, for a piece in which
// the counts show a finding that the account would keep with its place, the bytes as they
// were, converted again in short steps, each by the counting path and, where its counts show
// such a finding, by the placing path. So a run that lists places (or stops at the first)
// converts almost everything as fast as one that only counts. Not thread-safe: one a thread.
#pragma once

#include "Converter.h"
#include "Findings.h"
#include "report/Account.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AccountedConverter {
public:
    // A clone of `prototype`, for the thread that makes it.
    explicit AccountedConverter(const cvconvert::Converter& prototype) : converter_(prototype.Clone()) {}

    const cvconvert::Converter& Converter() const { return *converter_; }

    // Converts data[0..n) by Converter::Convert's contract, the piece beginning at offset
    // `at` of its text (a field's text in a table), and adds to `account` what its level asks
    // for. Returns how many bytes are done; in `met`, when given, the counts of the piece.
    std::size_t Convert(char* data, std::size_t n, bool final, std::uint64_t at, Account& account,
                        cvconvert::Tally* met = nullptr) {
        if (account.Level() != Accounting::None) return ConvertKeeping(data, n, final, at, account, met);
        if (met != nullptr) *met = {};
        return converter_->Convert(data, n, final, nullptr);
    }

private:
    // Convert, at a level that keeps something.
    std::size_t ConvertKeeping(char* data, std::size_t n, bool final, std::uint64_t at, Account& account,
                               cvconvert::Tally* met);
    // Converts data[0..n), as it was, again in steps, placing what `account` wants placed.
    std::size_t PlaceInSteps(char* data, std::size_t n, bool final, std::uint64_t at, Account& account);

    std::unique_ptr<cvconvert::Converter> converter_;
    std::string before_;  // the bytes of the piece being converted, as they were
};
