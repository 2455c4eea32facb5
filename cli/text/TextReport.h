// What --report and --strict follow of a text-mode run: the Findings that the converter
// fills piece by piece, and where in which input each kept finding lies. With --strict the
// run stops at the first finding: only the bytes before it may be written. Not thread-safe.
#pragma once

#include "Findings.h"
#include "report/Report.h"
#include "text/TextPlaces.h"

class TextReport {
public:
    TextReport(cvscan::Direction direction, bool strict);

    // The input `name` begins at `offset` of the whole text (see TextPlaces).
    void InputStarts(const AnsiString& name, std::uint64_t offset) { places_.InputStarts(name, offset); }

    // The Findings to convert the piece with that begins at `base` of the whole text.
    cvconvert::Findings* Findings(std::uint64_t base);

    // After the piece is converted: text[0..done) is done. Places what it found and returns
    // how many of the done bytes may be written: all of them, or with --strict those before
    // its first finding, and then Stop() raises.
    std::size_t Converted(const char* text, std::size_t done);

    // With --strict, once a finding has been met: raises Exception with the message that
    // names it. Does nothing otherwise.
    void Stop() const;

    // The account of the whole run, for standard error.
    std::string Summary() const { return report_.Summary(findings_.tally()); }

private:
    bool strict_;
    Report report_;
    TextPlaces places_;
    cvconvert::Findings findings_;
    std::size_t placedBlank_ = 0;  // how many of the kept findings of each kind are placed
    std::size_t placedPassed_ = 0;
    std::string stop_;  // with --strict, the message once a finding is met
};
