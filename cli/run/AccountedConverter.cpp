#include "run/AccountedConverter.h"

#include <algorithm>
#include <cstring>

namespace {

// The steps in which a piece with findings to place is converted again: short, so that the
// placing path (the plain scan) goes over little more than the findings it places.
constexpr std::size_t kPlacingStep = 4096;

}  // namespace

std::size_t AccountedConverter::ConvertKeeping(char* data, std::size_t n, bool final, std::uint64_t at,
                                               Account& account, cvconvert::Tally* met) {
    const bool mayPlace = account.WantsPlaces();
    if (mayPlace) before_.assign(data, n);
    cvconvert::Findings counted(0);
    std::size_t done = converter_->Convert(data, n, final, &counted);
    if (met != nullptr) *met = counted.tally();
    if (!mayPlace || !account.WantsPlaces(counted.tally())) {
        account.AddCounts(counted.tally());
        return done;
    }
    std::memcpy(data, before_.data(), n);
    return PlaceInSteps(data, n, final, at, account);
}

std::size_t AccountedConverter::PlaceInSteps(char* data, std::size_t n, bool final, std::uint64_t at,
                                             Account& account) {
    // A step longer than twice the carry always gets on: at most the carry stays behind.
    const std::size_t step = std::max(kPlacingStep, 2 * converter_->MaxCarry() + 1);
    for (std::size_t done = 0;;) {
        const std::size_t length = std::min(step, n - done);
        const bool last = done + length == n;
        char* const piece = data + done;
        cvconvert::Findings counted(0);
        std::size_t converted = converter_->Convert(piece, length, final && last, &counted);
        if (account.WantsPlaces(counted.tally())) {
            std::memcpy(piece, before_.data() + done, length);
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
