#include "run/AccountedConverter.h"

#include <cstring>

std::size_t AccountedConverter::Convert(char* data, std::size_t n, bool final, std::uint64_t at,
                                        Account& account, cvconvert::Tally* met) {
    if (account.Level() == Accounting::None) {
        if (met != nullptr) *met = {};
        return converter_->Convert(data, n, final, nullptr);
    }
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
    cvconvert::Findings placed(Account::kKept);
    placed.base = at;
    done = converter_->Convert(data, n, final, &placed);
    account.Add(placed);
    return done;
}
