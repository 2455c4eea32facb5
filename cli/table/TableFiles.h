// The files that make one dBASE table, for table mode: the table, its memo file (.dbt or
// .fpt) and its .cpg file, found beside an input whatever the case of their extensions, and
// named beside an output. Paths are bytes in the file system's encoding.
#pragma once

#include "AnsiString.h"

#include <optional>
#include <vector>

struct TableFiles {
    AnsiString table;
    std::optional<AnsiString> memo;
    std::optional<AnsiString> cpg;
};

// The .cpg file beside the table `table` (NAME.cpg whatever its case), if there is one.
// Throws Exception when several match.
std::optional<AnsiString> FindCodePageFile(const AnsiString& table);

// The index files beside `table` (NAME.mdx, .cdx, .ndx, .ntx, .idx whatever their case).
std::vector<AnsiString> FindIndexFiles(const AnsiString& table);

// The name of the companion with `extension` (".dbt", ".fpt", ".cpg") of an output table
// `table`: the table's name with that extension, in upper case when the table's extension
// is, or the one existing file beside it that matches whatever its case, so that it is
// replaced rather than joined by a second one.
AnsiString OutputCompanion(const AnsiString& table, const AnsiString& extension);
