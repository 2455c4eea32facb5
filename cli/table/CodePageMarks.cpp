/*
 * Maps the code page marks of a table between simplified and traditional Chinese through two lists
 * of pairs, one of driver bytes and one of names. For a conversion, the direction picks the column
 * that is searched and the one that gives the answer; the functions that only identify a code page
 * search both columns. Names are trimmed by CodePageFileName and compared in upper case, so a row
 * in another case would not match.
 */
#include "table/CodePageMarks.h"

#include <algorithm>
#include <cctype>

namespace {

struct DriverPair {
    std::uint8_t gb, big5;
};
// Language drivers of the same kind, simplified and traditional Chinese.
constexpr DriverPair kDrivers[] = {
    {0x7A, 0x78},  // Windows ANSI: cp936, cp950
    {0x4D, 0x4F},  // the older drivers of the same code pages
};

struct NamePair {
    std::string_view gb, big5;
};
// .cpg names, in upper case; the first of several GB2312 names is the one written.
constexpr NamePair kNames[] = {
    {"936", "950"}, {"CP936", "CP950"}, {"WINDOWS-936", "WINDOWS-950"}, {"GB2312", "BIG5"}, {"GBK", "BIG5"},
};

std::string Upper(std::string_view s) {
    std::string u(s);
    // toupper is defined for the values of an unsigned char, not for a negative char.
    std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
    return u;
}

std::string Lower(std::string_view s) {
    std::string l(s);
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
    return l;
}

}  // namespace

std::optional<std::uint8_t> ConvertedLanguageDriver(cvscan::Direction direction, std::uint8_t driver) {
    // Only the source column is searched: towards Big5, 0x7A gives 0x78, but 0x78 itself finds
    // nothing.
    const bool toBig5 = direction == cvscan::Direction::GBtoBIG5;
    for (const DriverPair& p : kDrivers)
        if (driver == (toBig5 ? p.gb : p.big5)) return toBig5 ? p.big5 : p.gb;
    return std::nullopt;
}

std::optional<std::string> ConvertedCodePageName(cvscan::Direction direction, std::string_view text) {
    const std::string_view name = CodePageFileName(text);
    if (name.empty()) return std::nullopt;
    // `name` is a view into `text`, so the difference of the pointers is its offset: 1 in "
    // gbk\n", which becomes " big5\n".
    const std::size_t first = static_cast<std::size_t>(name.data() - text.data()), end = first + name.size();
    const std::string upper = Upper(name);
    const bool toBig5 = direction == cvscan::Direction::GBtoBIG5;
    for (const NamePair& p : kNames) {
        if (upper != (toBig5 ? p.gb : p.big5)) continue;
        const std::string_view counterpart = toBig5 ? p.big5 : p.gb;
        // The second test keeps a name without letters, such as 936, from counting as lower case;
        // a mixed one such as Gbk gives upper case.
        const bool lower = name == Lower(name) && upper != name;
        return std::string(text.substr(0, first)) + (lower ? Lower(counterpart) : std::string(counterpart)) +
               std::string(text.substr(end));
    }
    return std::nullopt;
}

std::optional<MarkedCodePage> LanguageDriverCodePage(std::uint8_t driver) {
    for (const DriverPair& p : kDrivers) {
        if (driver == p.gb) return MarkedCodePage::GBK;
        if (driver == p.big5) return MarkedCodePage::Big5;
    }
    return std::nullopt;
}

std::string_view CodePageFileName(std::string_view text) {
    const std::string_view blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return text.substr(text.size());
    // For " GBK\r\n" `first` is 1 and the last non-blank is at 3, so the length is 3 + 1 - 1 = 3.
    return text.substr(first, text.find_last_not_of(blanks) + 1 - first);
}

std::optional<MarkedCodePage> CodePageFileCodePage(std::string_view text) {
    const std::string upper = Upper(CodePageFileName(text));
    // BIG5 stands in two rows, but either gives the same answer here.
    for (const NamePair& p : kNames) {
        if (upper == p.gb) return MarkedCodePage::GBK;
        if (upper == p.big5) return MarkedCodePage::Big5;
    }
    return std::nullopt;
}

MarkedCodePage TargetCodePage(cvscan::Direction direction) {
    return direction == cvscan::Direction::GBtoBIG5 ? MarkedCodePage::Big5 : MarkedCodePage::GBK;
}

MarkedCodePage SourceCodePage(cvscan::Direction direction) {
    return direction == cvscan::Direction::GBtoBIG5 ? MarkedCodePage::GBK : MarkedCodePage::Big5;
}

const char* CodePageName(MarkedCodePage codePage) { return codePage == MarkedCodePage::GBK ? "GBK" : "Big5"; }
