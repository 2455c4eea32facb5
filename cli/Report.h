// cvconv's account of what a conversion could not convert, for --report and --strict, the
// same in every mode: how many code pairs were converted, left without counterpart or passed
// through, and the first few findings of each kind at the places that the mode names (a
// file, line and column; a record and a field). Characters are shown in the code set of the
// user's locale (LC_ALL, LC_CTYPE, LANG) when it can show them, and as hexadecimal bytes
// always. Not thread-safe.
#pragma once

#include "CvcodeScan.h"
#include "Findings.h"

#include <memory>
#include <string>
#include <vector>

class Report {
public:
    explicit Report(cvscan::Direction direction);
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Notes a kept finding at `place`, in the mode's words ("notes.txt:3:14 (offset 58)").
    // Findings of a kind are listed in the order they are placed.
    void Place(const cvconvert::Finding& finding, std::string place);

    // The account at the end of a run whose counts are `tally`: a line of counts, then the
    // placed findings of each kind, with how many more there were. Ends with a line break.
    std::string Summary(const cvconvert::Tally& tally) const;

    // What --strict stops with at `finding`, without the program's name in front.
    std::string StrictMessage(const cvconvert::Finding& finding, const std::string& place) const;

    // The finding's bytes in hexadecimal, with the character they stand for when the locale
    // can show it: `A1 A1 "　"`, `88 40 (Big5-HKSCS "㇀")`, `FF`.
    std::string Shown(const cvconvert::Finding& finding) const;

private:
    class Transcoder;
    struct Placed {
        cvconvert::Finding finding;
        std::string place;
    };

    cvscan::Direction direction_;
    std::unique_ptr<Transcoder> sourceSet_;  // the source code set to the locale's
    std::unique_ptr<Transcoder> widerSet_;   // its wider code set (Big5-HKSCS) to the locale's, or null
    std::vector<Placed> blank_;
    std::vector<Placed> passed_;
};
