// One thread's transcoder (s2t, t2s), with what it takes to keep an account at the account's
// level: each piece converted by the counting path, and converted again with places when its
// counts show a finding that the account would still keep, so that a run that lists places
// converts almost everything as fast as one that only counts. The output goes to a buffer of
// the caller's. Not thread-safe: one a thread.
#pragma once

#include "Transcoder.h"
#include "run/StreamConverter.h"

#include <memory>

class AccountedTranscoder : public StreamConverter {
public:
    // A clone of `prototype`, for the thread that makes it.
    explicit AccountedTranscoder(const cvconvert::Transcoder& prototype) : transcoder_(prototype.Clone()) {}

    bool InPlace() const override { return false; }
    Done ConvertPiece(char* in, std::size_t n, bool final, std::uint64_t at, Account& account,
                      char* out) override;
    std::size_t OutputBefore(const char* in, std::size_t k, char* out) override;
    std::size_t OutputBound(std::size_t n) const override { return transcoder_->OutputBound(n); }
    std::size_t MaxCarry() const override { return transcoder_->MaxCarry(); }
    bool CutsAfter(std::uint8_t b) const override { return transcoder_->CutsAfter(b); }
    std::unique_ptr<StreamConverter> Clone() const override {
        return std::make_unique<AccountedTranscoder>(*transcoder_);
    }

private:
    std::unique_ptr<cvconvert::Transcoder> transcoder_;
};
