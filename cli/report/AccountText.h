// How an account is written for people, in the same words in every mode: the counts of a
// conversion, the first findings of each kind at the places that the mode names (a file,
// line and column; a record, a field and a byte), and what --strict stops with. Characters
// are shown in the code set of the user's locale (LC_ALL, LC_CTYPE, LANG) when it can show
// them, and as hexadecimal bytes always. Not thread-safe.
#pragma once

#include "CodeSet.h"
#include "Findings.h"
#include "report/Account.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The code set that `direction` reads, as the report names it: "GBK" or "Big5".
const char* SourceCodeSetName(cvscan::Direction direction);

class AccountText {
public:
    explicit AccountText(cvscan::Direction direction);
    ~AccountText();
    AccountText(const AccountText&) = delete;
    AccountText& operator=(const AccountText&) = delete;

    // The direction in people's words, the code sets read and written: "GBK to Big5",
    // "Big5 to GB2312".
    std::string Direction() const;

    // The counts: "7 code pairs converted, 2 without counterpart, 2 passed through" (a byte
    // in no code pair, or a pair of no character, each counts one),
    // with `blankWhere` and `passedWhere` after the two counts they tell more of.
    std::string Counts(const cvconvert::Tally& tally, const std::string& blankWhere = "",
                       const std::string& passedWhere = "") const;

    // The kept findings of each kind that occurred, under a heading for the kind, a line
    // each at the place that `placeOf` names, then how many more there were. Lines end with
    // a line break; empty when nothing was found. For example:
    //     without counterpart, written as two spaces:
    //       notes.txt:3:14 (offset 58): A1 A1 "　"
    //       and 3 more
    std::string Places(const Account& account,
                       const std::function<std::string(const Placed&)>& placeOf) const;

    // What --strict stops with at `finding`, without the program's name in front.
    std::string StrictMessage(const cvconvert::Finding& finding, const std::string& place) const;

    // The finding's bytes in hexadecimal, with the character they stand for when the locale
    // can show it: `A1 A1 "　"`, `88 40 (Big5-HKSCS "㇀")`, `FF`.
    std::string Shown(const cvconvert::Finding& finding) const;

private:
    class Transcoder;

    cvscan::Direction direction_;
    mutable std::unique_ptr<Transcoder> sourceSet_;  // the source code set to the locale's
    mutable std::unique_ptr<Transcoder>
        widerSet_;  // its wider code set (Big5-HKSCS) to the locale's, or null
};

// `bytes` (a name: a table's field name, say) in the code set `codeSet`, as iconv(3) names it
// ("CP936"), in the code set of the user's locale; where it cannot be shown whole, its
// printable ASCII as it is and every other byte as \xHH ("\xD6\xD0"). ASCII comes back as it is.
std::string ShownInLocale(std::string_view bytes, const char* codeSet);
