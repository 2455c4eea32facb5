/*
 * Turns the argument vector into one Options value, or raises UsageError at the first thing that
 * does not fit. A single pass from left to right tells options from operands, with small helpers
 * splitting field lists and reading thread counts. Rules that span several options, such as what
 * table mode demands, are checked only after the whole line has been read, so options may come in
 * any order. Help and version leave the pass early and skip those checks.
 */
#include "Options.h"

#include <string_view>

namespace {

// The parser never reads this text, so an option added to or changed in ParseOptions has to be
// edited here by hand as well.
constexpr const char* kUsage =
    "Usage: cvconv gb2big5|big52gb [--phrases] [-o OUT] [-j N] [--report] [--strict] [FILE...]\n"
    "       cvconv gb2big5|big52gb --table [--phrases] [--fields A,B] [--quiet] [--report]\n"
    "              [--strict] [-j N] (-o OUT.dbf | --in-place) TABLE.dbf\n"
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
    "  --in-place        with --table: replace the table (and its memo file) itself\n"
    "  --fields A,B      with --table: convert only these character or memo fields\n"
    "  --quiet           print no summary and no progress line\n"
    "  -j, --jobs N      convert regular files (with --table, the records) with N\n"
    "                    threads (-j 1: one); by default one a processor, when the\n"
    "                    input is large enough to pay\n"
    "  --report          at the end, tell on standard error how many code pairs were\n"
    "                    converted, how many had no counterpart and how many bytes were\n"
    "                    in no code pair, with the first few places of each\n"
    "  --strict          stop at the first code pair without counterpart or byte of 0x80\n"
    "                    or above in no code pair, naming its place; exit status 1\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "The FILEs are read in order as one byte string; with no FILE, or when FILE is -,\n"
    "standard input is read. Bytes that form no convertible code pair are copied\n"
    "unchanged and a code pair with no counterpart becomes two spaces, so the output has\n"
    "exactly as many bytes as the input. An output that is one of the inputs is refused.\n"
    "Places are FILE:LINE:COLUMN, the column and the offset counted in bytes; in a table,\n"
    "a record and a field.\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written or --strict\n"
    "stopped, 2 on bad usage.\n"
    "\n"
    "With --table, the converted table keeps the layout of TABLE.dbf byte for byte (every\n"
    "record and memo at its offset); its language-driver byte and a .cpg file beside it\n"
    "name the new code page. The table is locked against edits while it is converted, and\n"
    "the files are replaced only when everything has been converted. A summary goes to\n"
    "standard error.\n";

// Adds the names of the comma-separated `list` to `names`; an empty name is refused.
void AppendFieldNames(const std::string_view list, std::vector<AnsiString>& names) {
    // Each round takes the text up to the next comma, so "A,B" gives A, then B, and returns when
    // no comma is left. "A,", ",A", "A,,B" and an empty list each produce an empty name and are
    // refused. Names are appended, so a repeated --fields adds to the earlier ones.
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
        // Testing n before the multiplication keeps it from overflowing however many digits
        // follow: n is at most 1024 here, so the next value is at most 10249. A sign, a space or a
        // letter resets n to 0, which the range check below refuses.
        if (c < '0' || c > '9' || n > 1024) {
            n = 0;
            break;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    // Catches an empty value, where n is still 0, and a last digit that overshoots: "1025" leaves
    // the loop as 1025. Leading zeros pass, so "007" is 7.
    if (n < 1 || n > 1024)
        throw UsageError("option '" + std::string(option) +
                         "' needs a number of threads from 1 to 1024, not '" + std::string(value) + "'");
    return n;
}

}  // namespace

// The string is a constant that lives as long as the program, so the caller must not free it.
const char* UsageText() { return kUsage; }

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool haveDirection = false;
    bool optionsEnd = false;
    // The first operand has to be the direction and each later one is an input, wherever options
    // stand between them. A file name given first is therefore reported as an unknown direction.
    auto operand = [&](const AnsiString& arg) {
        if (haveDirection) {
            o.inputs.push_back(arg);
        } else if (arg == "gb2big5" || arg == "big52gb") {
            o.direction = arg == "gb2big5" ? cvscan::Direction::GBtoBIG5 : cvscan::Direction::BIG5toGB;
            haveDirection = true;
        } else {
            throw UsageError("unknown direction '" + arg + "' (use gb2big5 or big52gb)");
        }
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The empty test must precede arg[0]. A lone "-" counts as an operand, and after "--" so
        // does everything else: "gb2big5 -- -x.txt" reads the file "-x.txt".
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            operand(AnsiString(arg));
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
            // Returns at once, so help works without a direction, though a bad argument standing
            // earlier has already raised its error.
            o.action = Options::Action::Help;
            return o;
        } else if (arg == "-V" || arg == "--version") {
            o.action = Options::Action::Version;
            return o;
        } else if (arg == "--phrases") {
            o.phrases = true;
        } else if (arg == "--report") {
            o.report = true;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "-o" || arg == "--output") {
            if (i + 1 == argc) throw UsageError("option '" + std::string(arg) + "' needs a file name");
            // Takes the next argument whatever it looks like, even one that begins with a dash;
            // stepping i keeps the loop from parsing it again.
            o.output = argv[++i];
        } else if (arg.starts_with("--output=")) {
            o.output = AnsiString(arg.substr(9));
        } else if (arg == "--table") {
            o.table = true;
        } else if (arg == "--in-place") {
            o.inPlace = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--fields" || arg.starts_with("--fields=")) {
            if (arg == "--fields" && i + 1 == argc) throw UsageError("option '--fields' needs field names");
            // Only the separate form consumes another argument; 9 is the length of "--fields=".
            const std::string_view list = arg == "--fields" ? std::string_view(argv[++i]) : arg.substr(9);
            AppendFieldNames(list, o.fields);
        } else if (arg.starts_with("-o")) {
            // The attached form, "-oout.txt". The exact "-o" has to be matched earlier, or it
            // would end up here with an empty name.
            o.output = AnsiString(arg.substr(2));
        } else if (arg == "-j" || arg == "--jobs") {
            if (i + 1 == argc)
                throw UsageError("option '" + std::string(arg) + "' needs a number of threads");
            o.jobs = ParseJobs(arg, argv[++i]);
        } else if (arg.starts_with("--jobs=")) {
            o.jobs = ParseJobs("--jobs", arg.substr(7));
        } else if (arg.starts_with("-j")) {
            o.jobs = ParseJobs("-j", arg.substr(2));
        } else {
            throw UsageError("unknown option '" + std::string(arg) + "'");
        }
    }
    if (!haveDirection) throw UsageError("no direction given");
    // An unset output means standard output, whereas one set to an empty name, as by "--output=",
    // is refused.
    if (o.output && o.output->empty()) throw UsageError("empty output file name");
    if (o.table) {
        if (o.inputs.size() != 1 || o.inputs[0] == "-")
            throw UsageError("--table converts one table file, named (not standard input)");
        // Equal means both were given or neither, and exactly one is required.
        if (o.inPlace == o.output.has_value())
            throw UsageError("--table needs either -o OUT.dbf or --in-place");
    } else if (o.inPlace || !o.fields.empty()) {
        throw UsageError(std::string(o.inPlace ? "--in-place" : "--fields") + " goes with --table");
    }
    // Matters to text mode only, since table mode has exactly one input by now.
    if (o.inputs.empty()) o.inputs.push_back("-");
    return o;
}
