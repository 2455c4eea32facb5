/*
 * Turns argv into an Options value in two stages: a loop collects what was given into a Given,
 * without judging combinations, and the steps after it check that against the mode and build a
 * TextJob or a TableJob. This lets options stand in any order, such as --quiet before --table. Bad
 * usage leaves by a UsageError at either stage. Help and version return from inside the loop, so a
 * malformed argument before them is still reported, while a missing direction is not.
 */
#include "options/Options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

// The spellings listed here are matched separately by kFlags and ParseCommandLine, so an option
// added or renamed has to change there too.
constexpr const char* kUsage =
    "Usage: cvconv gb2big5|big52gb [--phrases] [-o OUT] [-j N] [--report] [--strict] [--force]\n"
    "              [FILE...]\n"
    "       cvconv gb2big5|big52gb --table [--phrases] [--fields A,B] [--quiet] [--report]\n"
    "              [--strict] [--force] [-j N] (-o OUT.dbf | --in-place) TABLE.dbf\n"
    "Convert Chinese text between GB2312 and Big5, each code pair to one code pair.\n"
    "\n"
    "  gb2big5           GB2312/GBK (code page 936, simplified) to Big5 (code page 950,\n"
    "                    traditional)\n"
    "  big52gb           Big5 (code page 950) to GB2312\n"
    "  --phrases         split each run of hanzi into words and write each word in the\n"
    "                    other form that it takes as a word (gb2big5: 头发 as 頭髮;\n"
    "                    big52gb: 乾淨 as 干净, 乾隆 as 乾隆); still a pair for a pair\n"
    "  -o, --output OUT  write to OUT instead of standard output; an existing OUT is\n"
    "                    replaced only when the whole conversion has succeeded\n"
    "  --table           convert a dBASE table: every character field of every record,\n"
    "                    deleted ones included, and the memo texts in its .dbt/.fpt\n"
    "  --in-place        with --table, instead of -o: replace the table (and its memo\n"
    "                    file) itself\n"
    "  --fields A,B      with --table: convert only these character or memo fields\n"
    "  --quiet           with --table: print no progress line, and no summary unless\n"
    "                    --report asks for it\n"
    "  -j, --jobs N      convert regular files (with --table, the records) with N\n"
    "                    threads (-j 1: one); by default one a processor, when the\n"
    "                    input is large enough to pay\n"
    "  --report          at the end, tell on standard error how many code pairs were\n"
    "                    converted, how many had no counterpart and how many stray bytes\n"
    "                    and pairs of no character were copied unchanged, with the first\n"
    "                    few places of each\n"
    "  --strict          stop at the first code pair without counterpart, stray byte of\n"
    "                    0x80 or above or pair of no character, naming its place; exit\n"
    "                    status 1\n"
    "  --force           convert even what cvconv would refuse as already converted or\n"
    "                    not in the source code page (text that looks like UTF-8, a\n"
    "                    table whose language driver or .cpg names the target code\n"
    "                    page); with --in-place, replace a table that is read-only\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "The FILEs are read in order as one byte string; with no FILE, or when FILE is -,\n"
    "standard input is read. Bytes that form no convertible code pair are copied\n"
    "unchanged and a code pair with no counterpart becomes two spaces, so the output has\n"
    "exactly as many bytes as the input. An output that is one of the inputs is refused,\n"
    "and so is an input (or a table) that looks like UTF-8 text: its first 64 KiB are\n"
    "valid UTF-8 with a character of several bytes, and not text of the code page read\n"
    "(GBK for gb2big5, Big5 for big52gb); exit status 2.\n"
    "Places are FILE:LINE:COLUMN, the column and the offset counted in bytes; in a table,\n"
    "a record and a field.\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written or --strict\n"
    "stopped, 2 on bad usage.\n"
    "\n"
    "With --table, the converted table keeps the layout of TABLE.dbf byte for byte (every\n"
    "record and memo at its offset); its language-driver byte and a .cpg file beside it\n"
    "name the new code page. The table is locked against edits while it is converted, and\n"
    "its files are replaced together, in one step, only when everything has been converted;\n"
    "a table open in another program is not replaced, and one already marked with the\n"
    "target code page is refused. A summary goes to standard error. In a Visual FoxPro\n"
    "table, binary (NOCPTRANS) fields, the backlink area and _NullFlags are copied as they\n"
    "are.\n";

// Adds the names of the comma-separated `list` to `names`; an empty name is refused.
void AppendFieldNames(const std::string_view list, std::vector<AnsiString>& names) {
    // The last name has no comma after it: substr with npos then takes all that is left, and the
    // loop returns. "A,B" gives A, then B; "A," leaves an empty rest after A, which is refused
    // just as "A,,B" and an empty list are.
    for (std::string_view rest = list;;) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        if (name.empty()) throw UsageError("--fields: an empty field name in '" + std::string(list) + "'");
        names.emplace_back(name);
        if (comma == std::string_view::npos) return;
        rest.remove_prefix(comma + 1);
    }
}

// The number of -j: 1 to 1024.
unsigned ParseJobs(std::string_view option, std::string_view value) {
    unsigned n = 0;
    for (char c : value) {
        // Testing n before the next digit is added keeps it from overflowing: it is at most 1024
        // when multiplied, so it cannot pass 10249. For 20000, n is 2000 at the fifth digit and
        // the loop gives up with 0.
        if (c < '0' || c > '9' || n > 1024) {
            n = 0;
            break;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    // Zero stands for an empty value, a character that is no digit and a number cut off in the
    // loop, as well as for a plain 0. A value such as 2000 leaves the loop whole and fails the
    // upper bound here.
    if (n < 1 || n > 1024)
        throw UsageError("option '" + std::string(option) +
                         "' needs a number of threads from 1 to 1024, not '" + std::string(value) + "'");
    return n;
}

// The command line as given, before it is checked against the mode.
struct Given {
    std::optional<cvscan::Direction> direction;
    std::vector<AnsiString> operands;
    bool phrases = false, report = false, strict = false, table = false, inPlace = false, quiet = false,
         force = false;
    std::optional<AnsiString> output;
    std::string outputOption;  // as it was spelt: -o or --output
    std::vector<AnsiString> fields;
    bool fieldsGiven = false;
    std::optional<unsigned> jobs;
};

// The options that take no value, and what each sets.
constexpr std::pair<std::string_view, bool Given::*> kFlags[] = {
    {"--phrases", &Given::phrases}, {"--report", &Given::report},    {"--strict", &Given::strict},
    {"--table", &Given::table},     {"--in-place", &Given::inPlace}, {"--quiet", &Given::quiet},
    {"--force", &Given::force},
};

// Raises UsageError when a table-mode option is given without --table.
void RefuseTableOptionsInTextMode(const Given& g) {
    for (const auto& [given, name] : {std::pair{g.inPlace, "--in-place"},
                                      std::pair{g.fieldsGiven, "--fields"}, std::pair{g.quiet, "--quiet"}})
        if (given) throw UsageError(std::string(name) + " goes with --table");
}

// Past these checks exactly one of --in-place and an output is given, which is why the job needs
// no flag for in-place: an absent output says it. The returned list follows the order of
// TableJob's fields.
TableJob MakeTableJob(const Given& g) {
    if (g.operands.size() != 1 || g.operands[0] == "-")
        throw UsageError("--table converts one table file, named (not standard input)");
    if (g.inPlace && g.output)
        throw UsageError("--in-place and " + g.outputOption +
                         " exclude each other: the table is converted either over itself or to OUT.dbf");
    if (!g.inPlace && !g.output) throw UsageError("--table needs either -o OUT.dbf or --in-place");
    return {g.operands[0], g.output, g.fields, g.quiet};
}

// The first match wins: --strict goes before --report, and --report before --quiet. A table with
// none of the three still gets counts, while text mode without --strict or --report keeps no
// account.
Accounting AccountingOf(const Given& g) {
    if (g.strict) return Accounting::Strict;
    if (g.report) return Accounting::Places;
    if (g.table && !g.quiet) return Accounting::Counts;  // for the table's summary
    return Accounting::None;
}

}  // namespace

const char* HelpText() { return kUsage; }

std::variant<Options, InfoRequest> ParseCommandLine(int argc, char** argv) {
    Given g;
    bool optionsEnd = false;
    auto setOutput = [&](std::string_view spelling, std::string_view name) {
        // A repeated output option overwrites the earlier one, name and spelling together, so that
        // a message quotes the option that took effect.
        g.output = AnsiString(name);
        g.outputOption = spelling;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The value of an option that takes one: the next argument.
        auto value = [&](const char* what) -> std::string_view {
            if (i + 1 == argc) throw UsageError("option '" + std::string(arg) + "' needs " + what);
            // Takes the next argument whatever it looks like, so "-o --report" names a file called
            // --report. Moving i on keeps the loop from reading the value again as an argument of
            // its own.
            return argv[++i];
        };
        // The test for an empty argument must come before arg[0] is read. After "--" every
        // argument lands here, even the direction if it has not come yet.
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            // The first operand has to be the direction; once that is set, a later "gb2big5" is
            // taken as a file name.
            if (g.direction) {
                g.operands.emplace_back(arg);
            } else if (arg == "gb2big5" || arg == "big52gb") {
                g.direction = arg == "gb2big5" ? cvscan::Direction::GBtoBIG5 : cvscan::Direction::BIG5toGB;
            } else {
                throw UsageError("unknown direction '" + std::string(arg) + "' (use gb2big5 or big52gb)");
            }
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            return InfoRequest::Help;
        } else if (arg == "-V" || arg == "--version") {
            return InfoRequest::Version;
        } else if (const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                                  [&](const auto& f) { return f.first == arg; });
                   flag != std::end(kFlags)) {
            // The row found holds a pointer to a member of Given, so one branch serves all the
            // options without a value.
            g.*(flag->second) = true;
        } else if (arg == "-o" || arg == "--output") {
            setOutput(arg, value("a file name"));
        } else if (arg.starts_with("--output=")) {
            // Nine is the length of "--output="; an empty rest is let through here and refused
            // after the loop.
            setOutput("--output", arg.substr(9));
        } else if (arg == "--fields" || arg.starts_with("--fields=")) {
            // Names from a repeated --fields add up, unlike -o and -j, where the last one counts.
            AppendFieldNames(arg == "--fields" ? value("field names") : arg.substr(9), g.fields);
            g.fieldsGiven = true;
        } else if (arg.starts_with("-o")) {
            // Has to follow the exact test for -o, which would otherwise end here with an empty
            // name. "-oout.txt" gives out.txt; long options cannot match, as their second
            // character is a dash.
            setOutput("-o", arg.substr(2));
        } else if (arg == "-j" || arg == "--jobs") {
            g.jobs = ParseJobs(arg, value("a number of threads"));
        } else if (arg.starts_with("--jobs=")) {
            g.jobs = ParseJobs("--jobs", arg.substr(7));
        } else if (arg.starts_with("-j")) {
            g.jobs = ParseJobs("-j", arg.substr(2));
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    // These two can be judged only when the whole line has been read. The empty name may have come
    // from "-o ''" or from "--output=".
    if (!g.direction) throw UsageError("no direction given");
    if (g.output && g.output->empty()) throw UsageError("empty output file name");

    Options o;
    o.direction = *g.direction;
    o.phrases = g.phrases;
    o.jobs = g.jobs;
    o.accounting = AccountingOf(g);
    // Kept beside accounting because --strict hides --report there: with both given, accounting is
    // Strict and only this field still tells that a report was asked for.
    o.report = g.report;
    o.force = g.force;
    if (g.table) {
        o.job = MakeTableJob(g);
    } else {
        RefuseTableOptionsInTextMode(g);
        TextJob text{g.operands, g.output};
        // Fills in standard input when no file was named, so that code using the job need not
        // treat an empty list as a case of its own.
        if (text.inputs.empty()) text.inputs.push_back("-");
        o.job = std::move(text);
    }
    return o;
}
