// cvconv's command line, parsed once into a plain struct that every mode reads. Nothing here
// touches a file. File names are taken as the bytes the shell gave.
#pragma once

#include "AnsiString.h"
#include "CvcodeScan.h"
#include "Exception.h"

#include <optional>
#include <vector>

// A command line that cvconv cannot run: exit status 2. With `showUsage`, the usage text
// follows the message.
class UsageError : public Exception {
public:
    explicit UsageError(AnsiString message, bool showUsage = true)
        : Exception(std::move(message)), showUsage_(showUsage) {}
    bool ShowUsage() const { return showUsage_; }

private:
    bool showUsage_;
};

struct Options {
    enum class Action { Convert, Help, Version };
    Action action = Action::Convert;
    cvscan::Direction direction = cvscan::Direction::GBtoBIG5;
    bool phrases = false;              // --phrases: word by word
    std::optional<AnsiString> output;  // -o: a file instead of standard output
    std::vector<AnsiString> inputs;    // in order; "-" is standard input; never empty
    bool report = false;               // --report: an account of what was not converted
    bool strict = false;               // --strict: stop at the first thing not converted
    std::optional<unsigned> jobs;      // -j: threads for regular files; unset: as many as pay

    // Table mode (--table): inputs holds the one table, converted to `output` or, with
    // inPlace, over itself; one of the two is given.
    bool table = false;
    bool inPlace = false;
    std::vector<AnsiString> fields;  // --fields: the fields to convert; empty: every C and M field
    bool quiet = false;              // --quiet: no summary and no progress line
};

// The options of argv; raises UsageError on anything it does not know or that does not fit.
Options ParseOptions(int argc, char** argv);

// The text of --help.
const char* UsageText();
