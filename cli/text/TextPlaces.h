// Where a finding lies in text mode, where the inputs are read one after the other as one
// byte string: the input it falls in, and its line, column and offset within that input,
// "notes.txt:3:14 (offset 58)". Lines end at a line feed (0x0A), a byte that no code pair of
// either code set contains and that no conversion changes, so that they are counted in the
// converted text (see Account::Pass). Columns and offsets count bytes, from 1 and from 0.
#pragma once

#include "AnsiString.h"
#include "report/Account.h"

#include <cstdint>
#include <string>
#include <vector>

// The inputs of a text as text mode meets them: the names that messages use, and the offset
// in the text where each begins.
struct TextInputs {
    std::vector<AnsiString> names;
    std::vector<std::uint64_t> starts;

    void Add(const AnsiString& name, std::uint64_t start) {
        names.push_back(name);
        starts.push_back(start);
    }
};

// The place of `placed`, a finding of `account`, which counted the lines of the text from its
// start (the accounts of every range before the finding joined).
std::string PlaceInText(const Placed& placed, const Account& account, const TextInputs& inputs);
