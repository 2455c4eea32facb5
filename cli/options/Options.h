// cvconv's command line, parsed once: what every mode shares (the conversion asked for, the
// threads, the accounting level), and the job of the one mode asked for, holding only that
// mode's own fields. Nothing here touches a file; file names are the bytes the shell gave.
#pragma once

#include "AnsiString.h"
#include "CodeSet.h"
#include "Transcoder.h"
#include "io/Errors.h"
#include "report/Accounting.h"

#include <optional>
#include <variant>
#include <vector>

// gb2big5 and big52gb: each code pair of code page 936 or 950 to one code pair of the other,
// by the window's tables or, with --phrases, word by word; the output as long as the input.
struct PairConversion {
    cvscan::Direction direction = cvscan::Direction::GBtoBIG5;
    bool phrases = false;  // --phrases: word by word
};

// s2t and t2s: the characters of one code set in their other forms, in the same or another
// code set (UTF-8 or a legacy one), by words or with --chars character by character; the
// output's length may differ from the input's.
struct Transcoding {
    cvconvert::Variant variant = cvconvert::Variant::S2T;
    bool byCharacters = false;  // --chars
    // -f: in text mode always set (UTF-8 unless given); in table mode set only when given,
    // the table's marks naming it otherwise.
    std::optional<cvconvert::TextCode> from;
    cvconvert::TextCode to = cvconvert::TextCode::Utf8;  // -t
};

using Conversion = std::variant<PairConversion, Transcoding>;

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
    // --truncate (s2t/t2s to UTF-8 only): a value that would need more than 254 bytes is cut
    // at a character boundary, counted and reported, instead of failing the run.
    bool truncate = false;
};

struct Options {
    Conversion conversion;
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

// The code set that `name` names for -f and -t, without regard to case: utf-8 (utf8), gbk
// (cp936, windows-936), gb2312 (euc-cn), big5 (cp950, windows-950). Raises UsageError
// naming `option` and listing the names it knows.
cvconvert::TextCode ParseTextCode(std::string_view option, std::string_view name);

// The text of --help.
const char* HelpText();
