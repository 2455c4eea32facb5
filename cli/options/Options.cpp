#include "options/Options.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "Usage: cvconv s2t|t2s [-f CODE] [-t CODE] [--chars] [-o OUT] [-j N] [--report] [--strict]\n"
    "              [--force] [FILE...]\n"
    "       cvconv gb2big5|big52gb [--phrases] [-o OUT] [-j N] [--report] [--strict] [--force]\n"
    "              [FILE...]\n"
    "       cvconv gb2big5|big52gb|s2t|t2s --table [-f CODE] [-t CODE] [--phrases|--chars]\n"
    "              [--fields A,B] [--quiet] [--report] [--strict] [--force] [--truncate]\n"
    "              [-j N] (-o OUT.dbf | --in-place) TABLE.dbf\n"
    "Convert Chinese text between simplified and traditional characters, in UTF-8, GBK and\n"
    "Big5.\n"
    "\n"
    "  s2t               simplified to traditional (Taiwan), word by word, from the code set\n"
    "                    of -f to the code set of -t (UTF-8 to UTF-8 unless they are given)\n"
    "  t2s               traditional to simplified, word by word, likewise\n"
    "  -f, --from CODE   with s2t and t2s: the code set read: utf-8 (the default), gbk,\n"
    "                    gb2312 or big5 (also utf8, cp936, windows-936, euc-cn, cp950,\n"
    "                    windows-950; in any case)\n"
    "  -t, --to CODE     with s2t and t2s: the code set written, by the same names (utf-8\n"
    "                    unless given); a character it cannot hold becomes two spaces for\n"
    "                    each code pair it would take\n"
    "  --chars           with s2t and t2s: character by character instead of by words\n"
    "  gb2big5           GB2312/GBK (code page 936, simplified) to Big5 (code page 950,\n"
    "                    traditional), each code pair to one code pair\n"
    "  big52gb           Big5 (code page 950) to GB2312, each code pair to one code pair\n"
    "  --phrases         split each run of hanzi into words and write each word in the\n"
    "                    other form that it takes as a word (gb2big5: 头发 as 頭髮;\n"
    "                    big52gb: 乾淨 as 干净, 乾隆 as 乾隆); still a pair for a pair\n"
    "                    (s2t and t2s always go by words: there it changes nothing)\n"
    "  -o, --output OUT  write to OUT instead of standard output; an existing OUT is\n"
    "                    replaced only when the whole conversion has succeeded\n"
    "  --table           convert a dBASE table: every character field of every record,\n"
    "                    deleted ones included, and the memo texts in its .dbt/.fpt\n"
    "  --in-place        with --table, instead of -o: replace the table (and its memo\n"
    "                    file) itself\n"
    "  --fields A,B      with --table: convert only these character or memo fields\n"
    "  --quiet           with --table: print no progress line, and no summary unless\n"
    "                    --report asks for it\n"
    "  --truncate        with s2t or t2s --table -t utf-8: cut a value that would need more\n"
    "                    than 254 bytes at a character's end, and count the cuts in the\n"
    "                    summary, instead of stopping\n"
    "  -j, --jobs N      convert regular files (with --table, the records) with N\n"
    "                    threads (-j 1: one); by default one a processor, when the\n"
    "                    input is large enough to pay\n"
    "  --report          at the end, tell on standard error how many characters (code\n"
    "                    pairs) were converted, how many had no counterpart and how many\n"
    "                    stray bytes, pairs of no character and invalid UTF-8 were copied\n"
    "                    unchanged, with the first few places of each\n"
    "  --strict          stop at the first character without counterpart, or stray byte,\n"
    "                    pair of no character or invalid UTF-8, naming its place; exit\n"
    "                    status 1\n"
    "  --force           convert even what cvconv would refuse as already converted or\n"
    "                    not in the source code page (text that looks like UTF-8, a\n"
    "                    table whose language driver or .cpg names the target code\n"
    "                    page); with --in-place, replace a table that is read-only\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "\n"
    "The FILEs are read in order as one byte string; with no FILE, or when FILE is -,\n"
    "standard input is read. Bytes that form no character of the code set read are copied\n"
    "unchanged, and so is everything that is no CJK character; a character with no\n"
    "counterpart in the code set written becomes two spaces a pair (gb2big5 and big52gb\n"
    "keep the input's length exactly; in UTF-8 nothing is lost). An output that is one\n"
    "of the inputs is refused, and so is an input (or a table) read in a code page that\n"
    "looks like UTF-8 text: its first 64 KiB are valid UTF-8 with a character of several\n"
    "bytes, and not text of the code page read (GBK for gb2big5 and -f gbk, Big5 for\n"
    "big52gb and -f big5); exit status 2. A byte order mark is kept.\n"
    "Places are FILE:LINE:COLUMN, the column and the offset counted in the input's bytes;\n"
    "in a table, a record and a field.\n"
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
    "are.\n"
    "\n"
    "With s2t or t2s, --table writes a new table (-o only; --in-place is refused): its text\n"
    "is read in the code set that its language driver or .cpg names (GBK, Big5, or UTF-8\n"
    "by a .cpg), unless -f names it; a table that names none needs -f. Every record stays\n"
    "in its place with its deletion flag, numbers, dates and logicals as they are; each\n"
    "character field becomes as wide as its longest converted value needs, never\n"
    "narrower, and a value that would need more than 254 bytes is an error naming the\n"
    "record and field (nothing written) unless --truncate. Memo texts go into a new memo\n"
    "file. A table written in UTF-8 is marked by a .cpg holding UTF-8 and the language\n"
    "driver 0x00: GDAL reads it as UTF-8; dbfread and python3-dbf need to be told.\n";

// Adds the names of the comma-separated `list` to `names`; an empty name is refused.
void AppendFieldNames(const std::string_view list, std::vector<AnsiString>& names) {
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

// The names of the code sets that -f and -t take, the first of each as the help lists it.
struct TextCodeNames {
    cvconvert::TextCode code;
    std::initializer_list<std::string_view> names;
};
const TextCodeNames kTextCodes[] = {
    {cvconvert::TextCode::Utf8, {"utf-8", "utf8"}},
    {cvconvert::TextCode::Gbk, {"gbk", "cp936", "windows-936"}},
    {cvconvert::TextCode::Gb2312, {"gb2312", "euc-cn"}},
    {cvconvert::TextCode::Cp950, {"big5", "cp950", "windows-950"}},
};

bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// What the mode word names: a conversion of code pairs or a transcoding.
std::optional<Conversion> ConversionNamed(std::string_view word) {
    if (word == "gb2big5") return PairConversion{.direction = cvscan::Direction::GBtoBIG5};
    if (word == "big52gb") return PairConversion{.direction = cvscan::Direction::BIG5toGB};
    if (word == "s2t") return Transcoding{.variant = cvconvert::Variant::S2T, .from = std::nullopt};
    if (word == "t2s") return Transcoding{.variant = cvconvert::Variant::T2S, .from = std::nullopt};
    return std::nullopt;
}

// The command line as given, before it is checked against the mode.
struct Given {
    std::optional<Conversion> conversion;
    std::vector<AnsiString> operands;
    bool phrases = false, report = false, strict = false, table = false, inPlace = false, quiet = false,
         force = false, chars = false, truncate = false;
    std::optional<AnsiString> output;
    std::string outputOption;  // as it was spelt: -o or --output
    std::vector<AnsiString> fields;
    bool fieldsGiven = false;
    std::optional<unsigned> jobs;
    std::optional<cvconvert::TextCode> from, to;
    std::string fromOption, toOption;  // as they were spelt
};

// The options that take no value, and what each sets.
constexpr std::pair<std::string_view, bool Given::*> kFlags[] = {
    {"--phrases", &Given::phrases}, {"--report", &Given::report},    {"--strict", &Given::strict},
    {"--table", &Given::table},     {"--in-place", &Given::inPlace}, {"--quiet", &Given::quiet},
    {"--force", &Given::force},     {"--chars", &Given::chars},      {"--truncate", &Given::truncate},
};

// Raises UsageError when a table-mode option is given without --table.
void RefuseTableOptionsInTextMode(const Given& g) {
    for (const auto& [given, name] :
         {std::pair{g.inPlace, "--in-place"}, std::pair{g.fieldsGiven, "--fields"},
          std::pair{g.quiet, "--quiet"}, std::pair{g.truncate, "--truncate"}})
        if (given) throw UsageError(std::string(name) + " goes with --table");
}

// The conversion of code pairs, refusing the options of a transcoding.
PairConversion MakePairConversion(const Given& g, PairConversion pairs) {
    for (const auto& [given, name] :
         {std::pair{g.from.has_value(), g.fromOption}, std::pair{g.to.has_value(), g.toOption},
          std::pair{g.chars, std::string("--chars")}})
        if (given)
            throw UsageError(
                name + " goes with s2t and t2s (gb2big5 and big52gb read and write code pages 936 and 950)");
    pairs.phrases = g.phrases;
    return pairs;
}

// The transcoding, with the code sets of -f and -t; `from` is UTF-8 unless given, but in a
// table, whose marks name it.
Transcoding MakeTranscoding(const Given& g, Transcoding t) {
    if (g.chars && g.phrases) throw UsageError("--chars and --phrases exclude each other");
    t.byCharacters = g.chars;
    t.from = g.from;
    if (!t.from && !g.table) t.from = cvconvert::TextCode::Utf8;
    if (g.to) t.to = *g.to;
    return t;
}

TableJob MakeTableJob(const Given& g, const Conversion& conversion) {
    if (g.operands.size() != 1 || g.operands[0] == "-")
        throw UsageError("--table converts one table file, named (not standard input)");
    if (g.inPlace && g.output)
        throw UsageError("--in-place and " + g.outputOption +
                         " exclude each other: the table is converted either over itself or to OUT.dbf");
    const Transcoding* t = std::get_if<Transcoding>(&conversion);
    const bool toUtf8 = t != nullptr && t->to == cvconvert::TextCode::Utf8;
    if (g.inPlace && toUtf8)
        throw UsageError("--in-place cannot write a table in UTF-8, whose fields grow: use -o OUT.dbf");
    if (g.truncate && !toUtf8) throw UsageError("--truncate goes with s2t or t2s writing UTF-8 (-t utf-8)");
    if (!g.inPlace && !g.output) throw UsageError("--table needs either -o OUT.dbf or --in-place");
    return {g.operands[0], g.output, g.fields, g.quiet, g.truncate};
}

Accounting AccountingOf(const Given& g) {
    if (g.strict) return Accounting::Strict;
    if (g.report) return Accounting::Places;
    if (g.table && !g.quiet) return Accounting::Counts;  // for the table's summary
    return Accounting::None;
}

}  // namespace

const char* HelpText() { return kUsage; }

cvconvert::TextCode ParseTextCode(std::string_view option, std::string_view name) {
    std::string known;
    for (const TextCodeNames& code : kTextCodes) {
        for (std::string_view n : code.names)
            if (SameLetters(n, name)) return code.code;
        known += known.empty() ? "" : ", ";
        known += *code.names.begin();
        if (code.names.size() > 1) {
            known += " (";
            for (auto n = code.names.begin() + 1; n != code.names.end(); ++n)
                known += std::string(*n) + (n + 1 == code.names.end() ? ")" : ", ");
        }
    }
    throw UsageError("option '" + std::string(option) + "': unknown code set '" + std::string(name) +
                     "'; known: " + known);
}

std::variant<Options, InfoRequest> ParseCommandLine(int argc, char** argv) {
    Given g;
    bool optionsEnd = false;
    auto setOutput = [&](std::string_view spelling, std::string_view name) {
        g.output = AnsiString(name);
        g.outputOption = spelling;
    };
    auto setCode = [&](std::optional<cvconvert::TextCode>& code, std::string& spelt,
                       std::string_view spelling, std::string_view name) {
        code = ParseTextCode(spelling, name);
        spelt = spelling;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The value of an option that takes one: the next argument.
        auto value = [&](const char* what) -> std::string_view {
            if (i + 1 == argc) throw UsageError("option '" + std::string(arg) + "' needs " + what);
            return argv[++i];
        };
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            if (g.conversion) {
                g.operands.emplace_back(arg);
            } else if (const auto named = ConversionNamed(arg)) {
                g.conversion = named;
            } else {
                throw UsageError("unknown mode '" + std::string(arg) +
                                 "' (use s2t, t2s, gb2big5 or big52gb)");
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
            g.*(flag->second) = true;
        } else if (arg == "-o" || arg == "--output") {
            setOutput(arg, value("a file name"));
        } else if (arg.starts_with("--output=")) {
            setOutput("--output", arg.substr(9));
        } else if (arg == "--fields" || arg.starts_with("--fields=")) {
            AppendFieldNames(arg == "--fields" ? value("field names") : arg.substr(9), g.fields);
            g.fieldsGiven = true;
        } else if (arg == "-f" || arg == "--from") {
            setCode(g.from, g.fromOption, arg, value("a code set"));
        } else if (arg.starts_with("--from=")) {
            setCode(g.from, g.fromOption, "--from", arg.substr(7));
        } else if (arg.starts_with("-f")) {
            setCode(g.from, g.fromOption, "-f", arg.substr(2));
        } else if (arg == "-t" || arg == "--to") {
            setCode(g.to, g.toOption, arg, value("a code set"));
        } else if (arg.starts_with("--to=")) {
            setCode(g.to, g.toOption, "--to", arg.substr(5));
        } else if (arg.starts_with("-t")) {
            setCode(g.to, g.toOption, "-t", arg.substr(2));
        } else if (arg.starts_with("-o")) {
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
    if (!g.conversion) throw UsageError("no mode given (s2t, t2s, gb2big5 or big52gb)");
    if (g.output && g.output->empty()) throw UsageError("empty output file name");

    Options o;
    if (const PairConversion* pairs = std::get_if<PairConversion>(&*g.conversion))
        o.conversion = MakePairConversion(g, *pairs);
    else
        o.conversion = MakeTranscoding(g, std::get<Transcoding>(*g.conversion));
    o.jobs = g.jobs;
    o.accounting = AccountingOf(g);
    o.report = g.report;
    o.force = g.force;
    if (g.table) {
        o.job = MakeTableJob(g, o.conversion);
    } else {
        RefuseTableOptionsInTextMode(g);
        TextJob text{g.operands, g.output};
        if (text.inputs.empty()) text.inputs.push_back("-");
        o.job = std::move(text);
    }
    return o;
}
