/*
 * Runs a value through the transcoder and books what it met in the account. Convert is
 * ConvertPiece with a single final piece at offset 0, so both ways of calling share one accounting
 * path.
 */
#include "table/transcoded/FieldTranscoder.h"

std::string_view FieldTranscoder::Convert(const char* in, std::size_t n, Account& account,
                                          cvconvert::Tally* met) {
    const std::size_t bound = transcoder_->OutputBound(n);
    // The buffer only grows, so later values reuse its room; growing may move it, and views
    // returned earlier then dangle.
    if (out_.size() < bound) out_.resize(bound);
    const cvconvert::Transcoder::Done done = ConvertPiece(in, n, true, 0, out_.data(), account, met);
    return {out_.data(), done.written};
}

cvconvert::Transcoder::Done FieldTranscoder::ConvertPiece(const char* in, std::size_t n, bool final,
                                                          std::uint64_t at, char* out, Account& account,
                                                          cvconvert::Tally* met) {
    if (account.Level() == Accounting::None) {
        // Zeroed, so that a caller summing the counts of its pieces adds nothing at this level.
        if (met != nullptr) *met = {};
        return transcoder_->Convert(in, n, final, out, nullptr);
    }
    const bool placing = account.WantsPlaces();
    cvconvert::Findings findings(placing ? Account::kKept : 0);
    findings.base = at;
    const cvconvert::Transcoder::Done done = transcoder_->Convert(in, n, final, out, &findings);
    if (placing)
        account.Add(findings);
    else
        account.AddCounts(findings.tally());
    if (met != nullptr) *met = findings.tally();
    return done;
}
