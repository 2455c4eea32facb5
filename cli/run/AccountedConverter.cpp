#include "run/AccountedConverter.h"

#include <algorithm>
#include <cstring>

namespace {

// The steps in which a piece is converted while findings are to be placed: short, so that the
// placing path (the plain scan) goes over little more than the findings it places, and the
// bytes kept of a step stay in the first-level cache.
constexpr std::size_t kPlacingStep = 8192;

}  // namespace

std::size_t AccountedConverter::ConvertKeeping(char* data, std::size_t n, bool final, std::uint64_t at,
                                               Account& account, cvconvert::Tally* met) {
    cvconvert::Tally piece;
    const std::size_t done = account.WantsPlaces() ? ConvertInSteps(data, n, final, at, account, piece)
                                                   : ConvertCounting(data, n, final, account, piece);
    if (met != nullptr) *met = piece;
    return done;
}

std::size_t AccountedConverter::ConvertCounting(char* data, std::size_t n, bool final, Account& account,
                                                cvconvert::Tally& met) {
    cvconvert::Findings counted(0);
    const std::size_t done = converter_->Convert(data, n, final, &counted);
    met += counted.tally();
    account.AddCounts(counted.tally());
    return done;
}

std::size_t AccountedConverter::ConvertInSteps(char* data, std::size_t n, bool final, std::uint64_t at,
                                               Account& account, cvconvert::Tally& met) {
    // A step longer than twice the carry always gets on: at most the carry stays behind.
    const std::size_t step = std::max(kPlacingStep, 2 * converter_->MaxCarry() + 1);
    for (std::size_t done = 0;;) {
        const std::size_t length = std::min(step, n - done);
        const bool last = done + length == n;
        char* const piece = data + done;
        if (!account.WantsPlaces()) {  // every kind has its places: the rest as one
            return done + ConvertCounting(piece, n - done, final, account, met);
        }
        before_.assign(piece, length);
        cvconvert::Findings counted(0);
        std::size_t converted = converter_->Convert(piece, length, final && last, &counted);
        met += counted.tally();
        if (account.WantsPlaces(counted.tally())) {
            std::memcpy(piece, before_.data(), length);
            cvconvert::Findings placed(Account::kKept);
            placed.base = at + done;
            converted = converter_->Convert(piece, length, final && last, &placed);
            account.Add(placed);
        } else {
            account.AddCounts(counted.tally());
        }
        done += converted;
        if (last) return done;
    }
}
