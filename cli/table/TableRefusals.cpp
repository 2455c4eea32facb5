/*
 * Works out which code page a table is marked with and raises an exception where converting or
 * replacing it must not go on. The checks only read marks and file status and change nothing, so a
 * caller can run them in any order, as long as it does so before writing.
 */
#include "table/TableRefusals.h"

#include "Exception.h"
#include "io/Errors.h"
#include "io/FilePermissions.h"
#include "report/Words.h"

#include <sys/stat.h>

// The language driver wins: the .cpg text is consulted only when the driver names no known code
// page.
std::optional<MarkedCodePage> MarkedWith(const TableMarks& marks) {
    if (const auto byDriver = LanguageDriverCodePage(marks.languageDriver)) return byDriver;
    if (marks.cpgText) return CodePageFileCodePage(*marks.cpgText);
    return std::nullopt;
}

void RefuseConvertedAlready(const AnsiString& table, const TableMarks& marks, cvscan::Direction direction) {
    const MarkedCodePage target = TargetCodePage(direction);
    std::string how;
    // Unlike MarkedWith, either mark is enough here: a GBK driver beside a .cpg that names Big5 is
    // still refused when the target is Big5. A mark that names no code page never equals the
    // target.
    if (LanguageDriverCodePage(marks.languageDriver) == target)
        how = "language driver " + HexValue(marks.languageDriver);
    // Reads *marks.cpg, so whoever sets cpgText must set cpg as well.
    if (marks.cpgText && CodePageFileCodePage(*marks.cpgText) == target)
        how += (how.empty() ? "" : ", ") + *marks.cpg + " \"" +
               std::string(CodePageFileName(*marks.cpgText)) + '"';
    if (how.empty()) return;
    throw UsageError(table + ": the table is marked as " + CodePageName(target) + " already (" + how +
                         "): converting it again would garble its text; give --force to convert it all the "
                         "same",
                     false);
}

void RefuseReadOnly(const std::vector<AnsiString>& files) {
    for (const AnsiString& file : files) {
        struct stat st {};
        // A file that does not exist yet, or cannot be examined, is passed over.
        if (stat(file.c_str(), &st) == 0 && ReadOnlyForUser(file.c_str(), st))
            throw Exception(file +
                            " is read-only: make it writable, or write the converted table to another "
                            "file with -o (--force replaces it all the same)");
    }
}

void RefuseOwnerChange(const std::vector<AnsiString>& files) {
    for (const AnsiString& file : files) {
        struct stat st {};
        if (stat(file.c_str(), &st) != 0) continue;
        // An empty reason means that the owner and group can be kept.
        if (const std::string why = WhyOwnerCannotBeKept(st); !why.empty())
            throw Exception(file + ": its new file could not keep its owner and group (" + why +
                            "); nothing was written: convert it as its owner or as root");
    }
}
