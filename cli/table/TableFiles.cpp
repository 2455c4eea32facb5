/*
 * Finds a table's companion files by changing the extension of its name and looking the result up
 * in its folder. The public functions share that lookup and differ in how they treat several
 * matches: the code page file raises an exception, index files are all returned, and an output
 * companion falls back to the constructed name.
 */
#include "table/TableFiles.h"

#include "Exception.h"
#include "FileNames.h"
#include "FolderLookup.h"

#include <algorithm>

namespace {

// The entries beside `table` named like it with `extension`, whatever their case.
std::vector<AnsiString> Beside(const AnsiString& table, const AnsiString& extension) {
    const AnsiString folder = ExtractFilePath(table);
    std::vector<AnsiString> found = FindInFolder(folder, ChangeFileExt(ExtractFileName(table), extension));
    for (AnsiString& name : found) name = folder + name;
    return found;
}

}  // namespace

std::optional<AnsiString> FindCodePageFile(const AnsiString& table) {
    const std::vector<AnsiString> found = Beside(table, ".cpg");
    if (found.empty()) return std::nullopt;
    if (found.size() > 1)
        throw Exception(table + ": several .cpg files match (" + found[0] + ", " + found[1] + ").");
    return found[0];
}

std::vector<AnsiString> FindIndexFiles(const AnsiString& table) {
    std::vector<AnsiString> all;
    for (const char* extension : {".mdx", ".cdx", ".ndx", ".ntx", ".idx"}) {
        const std::vector<AnsiString> found = Beside(table, extension);
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

AnsiString OutputCompanion(const AnsiString& table, const AnsiString& extension) {
    const AnsiString name = ExtractFileName(table);
    const AnsiString own = name.substr(ChangeFileExt(name, "").size());  // ".dbf", ".DBF" or ""
    // An extension counts as upper case when it has no small letter: A.DBF with ".dbt" gives
    // A.DBT, while A.Dbf gives A.dbt. A name without extension, or with a bare dot, keeps the
    // extension as passed.
    const bool upper =
        own.size() > 1 && std::none_of(own.begin(), own.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    AnsiString wanted = extension;
    if (upper)
        std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    const AnsiString exact = ChangeFileExt(table, wanted);
    const std::vector<AnsiString> found = Beside(table, wanted);
    return found.size() == 1 ? found[0] : exact;
}
