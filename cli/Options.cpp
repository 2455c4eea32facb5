#include "Options.h"

#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: cvconv gb2big5|big52gb [--phrases] [-o OUT] [-j N] [--report] [--strict] [FILE...]\n"
    "Convert Chinese text between GB2312 and Big5, each code pair to one code pair.\n"
    "\n"
    "  gb2big5           GB2312 (simplified) to Big5 (traditional)\n"
    "  big52gb           Big5 to GB2312\n"
    "  --phrases         with gb2big5: split each run of hanzi into words and write each\n"
    "                    word in its traditional form, where one simplified character\n"
    "                    stands for several traditional ones; still a pair for a pair\n"
    "  -o, --output OUT  write to OUT instead of standard output; an existing OUT is\n"
    "                    replaced only when the whole conversion has succeeded\n"
    "  -j, --jobs N      convert regular files with N threads (-j 1: one); by default\n"
    "                    one a processor, when the input is large enough to pay\n"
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
    "Places are FILE:LINE:COLUMN, the column and the offset counted in bytes.\n"
    "Exit status: 0 on success, 1 when a file cannot be read or written or --strict\n"
    "stopped, 2 on bad usage.\n";

// The number of -j: 1 to 1024.
unsigned ParseJobs(std::string_view option, std::string_view value) {
    unsigned n = 0;
    for (char c : value) {
        if (c < '0' || c > '9' || n > 1024) {
            n = 0;
            break;
        }
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n < 1 || n > 1024)
        throw UsageError("option '" + std::string(option) +
                         "' needs a number of threads from 1 to 1024, not '" + std::string(value) + "'");
    return n;
}

}  // namespace

const char* UsageText() { return kUsage; }

Options ParseOptions(int argc, char** argv) {
    Options o;
    bool haveDirection = false;
    bool optionsEnd = false;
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
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            operand(AnsiString(arg));
        } else if (arg == "--") {
            optionsEnd = true;
        } else if (arg == "-h" || arg == "--help") {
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
            o.output = argv[++i];
        } else if (arg.starts_with("--output=")) {
            o.output = AnsiString(arg.substr(9));
        } else if (arg.starts_with("-o")) {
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
    if (o.phrases && o.direction != cvscan::Direction::GBtoBIG5)
        throw UsageError("option '--phrases' converts GB2312 to Big5 only (use gb2big5)");
    if (o.output && o.output->empty()) throw UsageError("empty output file name");
    if (o.inputs.empty()) o.inputs.push_back("-");
    return o;
}
