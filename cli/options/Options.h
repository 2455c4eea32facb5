// cvconv's command line, parsed once: what every mode shares, and the job of the one mode
// asked for, holding only that mode's own fields. Nothing here touches a file; file names
// are the bytes the shell gave.
#pragma once

#include "AnsiString.h"
#include "CodeSet.h"
#include "io/Errors.h"
#include "report/Accounting.h"

#include <optional>
#include <variant>
#include <vector>

// Text mode: the inputs converted in order as one byte string.
struct TextJob {
    std::vector<AnsiString> inputs;    // in order; "-" is standard input; never empty
    std::optional<AnsiString> output;  // -o; without it, standard output
};

// Table mode (--table): one dBASE table with its memo and .cpg files.
struct TableJob {
    AnsiString table;
    std::optional<AnsiString> output;  // -o OUT.dbf; without it (--in-place), the table itself
    std::vector<AnsiString> fields;    // --fields; empty: every character and memo field
    bool quiet = false;                // --quiet: no progress line, and no summary unless --report
};

struct Options {
    cvscan::Direction direction = cvscan::Direction::GBtoBIG5;
    bool phrases = false;          // --phrases: word by word
    std::optional<unsigned> jobs;  // -j: threads; without it, as many as pay
    Accounting accounting = Accounting::None;
    bool report = false;  // --report: the account is printed at the end of a run
    // --force: convert even what cvconv would refuse as already converted or not in the
    // source code page (text that looks like UTF-8; a table marked with the target code page;
    // with --in-place, a table that is read-only)
    bool force = false;
    std::variant<TextJob, TableJob> job;
};

// What --help and --version ask for instead of a conversion.
enum class InfoRequest { Help, Version };

// The options of argv, or the request for help or the version (which wins over anything
// after it). Raises UsageError on anything it does not know or that does not fit the mode.
std::variant<Options, InfoRequest> ParseCommandLine(int argc, char** argv);

// The text of --help.
const char* HelpText();
