#include "run/AccountedTranscoder.h"

StreamConverter::Done AccountedTranscoder::ConvertPiece(char* in, std::size_t n, bool final, std::uint64_t at,
                                                        Account& account, char* out) {
    if (account.Level() == Accounting::None) {
        const auto done = transcoder_->Convert(in, n, final, out, nullptr);
        return {done.read, done.written};
    }
    cvconvert::Findings counted(0);
    const auto done = transcoder_->Convert(in, n, final, out, &counted);
    if (!account.WantsPlaces(counted.tally())) {
        account.AddCounts(counted.tally());
        return {done.read, done.written};
    }
    // The transcoder keeps no state between pieces: the same piece gives the same bytes again,
    // this time with the findings' places.
    cvconvert::Findings placed(Account::kKept);
    placed.base = at;
    const auto again = transcoder_->Convert(in, n, final, out, &placed);
    account.Add(placed);
    return {again.read, again.written};
}

std::size_t AccountedTranscoder::OutputBefore(const char* in, std::size_t k, char* out) {
    return transcoder_->Convert(in, k, true, out, nullptr).written;
}
