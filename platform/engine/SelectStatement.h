// The engine's query language: the one statement form
//
//     SELECT * FROM <table> [;]
//
// where <table> is a regular identifier (a letter or a byte >= 0x80, then letters,
// digits, '_', '$' or bytes >= 0x80) or a delimited one (between double quotes, a doubled
// double quote inside standing for one). Keywords are in any case; blanks, tabs and line
// breaks may stand between the words. Everything else is refused, so nothing in a table
// name can change what the statement does. Names are bytes as written (the system code
// page); nothing is case-folded.
#pragma once

#include "AnsiString.h"

// The table name of a statement. Throws Exception saying what was expected and where,
// e.g. "Invalid query: expected SELECT * FROM <table>, found 'UPDATE' at position 1.";
// an empty delimited name, or one holding '/' or a zero byte, is refused.
AnsiString ParseSelectTable(const AnsiString& statement);

// The full path of the table file named `tableName` in `folder`: `<tableName>.dbf` when
// that file exists there, else the one entry of the folder whose name equals it without
// regard to ASCII case. Never looks outside `folder`: a name holding '/' or a zero byte is
// refused. Throws Exception naming the table and the folder when there is no such file
// ("Table 'paper' not found in /data/tables (looked for paper.dbf).") or when several
// differ only in case.
AnsiString ResolveTableFile(const AnsiString& folder, const AnsiString& tableName);
