// One thread's converter, with what it takes to keep an account of what it converts at the
// account's level: the converter's counting path for every piece; while the account would
// still keep a finding with its place, in short steps, each kept as it was before it is
// counted, and converted again by the placing path when its counts show such a finding. So a
// run that lists places (or stops at the first) converts almost everything as fast as one
// that only counts. The stream loop drives it in place (StreamConverter). Not thread-safe: one a
// thread.
#pragma once

#include "Converter.h"
#include "Findings.h"
#include "report/Account.h"
#include "run/StreamConverter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class AccountedConverter : public StreamConverter {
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

    // StreamConverter, in place.
    bool InPlace() const override { return true; }
    Done ConvertPiece(char* in, std::size_t n, bool final, std::uint64_t at, Account& account,
                      char*) override {
        const std::size_t done = Convert(in, n, final, at, account);
        return {done, done};
    }
    std::size_t OutputBefore(const char*, std::size_t k, char*) override { return k; }
    std::size_t OutputBound(std::size_t n) const override { return n; }
    std::size_t MaxCarry() const override { return converter_->MaxCarry(); }
    bool CutsAfter(std::uint8_t b) const override { return converter_->CutsAfter(b); }
    std::unique_ptr<StreamConverter> Clone() const override {
        return std::make_unique<AccountedConverter>(*converter_);
    }

private:
    // Convert, at a level that keeps something.
    std::size_t ConvertKeeping(char* data, std::size_t n, bool final, std::uint64_t at, Account& account,
                               cvconvert::Tally* met);
    // ... by the counting path at once, when no finding would be kept with its place.
    std::size_t ConvertCounting(char* data, std::size_t n, bool final, Account& account,
                                cvconvert::Tally& met);
    // ... in short steps, each counted first and placed where its counts show a finding kept.
    std::size_t ConvertInSteps(char* data, std::size_t n, bool final, std::uint64_t at, Account& account,
                               cvconvert::Tally& met);

    std::unique_ptr<cvconvert::Converter> converter_;
    std::string before_;  // the bytes of the step being converted, as they were
};
