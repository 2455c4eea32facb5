// What every kind of table run does before it converts: the fields it converts, the files it
// writes beside an output table, and the refusal of outputs that would overwrite an input.
// Shared by the runs that keep the table's layout and those that lay it out anew.
#pragma once

#include "AnsiString.h"
#include "DbfTable.h"
#include "options/Options.h"
#include "table/TableFiles.h"
#include "table/TableWork.h"

#include <vector>

// Writes "cvconv: warning: MESSAGE" on standard error.
void Warn(const AnsiString& message);

// The fields to convert: those `names` gives (--fields), else every character and memo field
// that holds text (not one of Visual FoxPro's binary fields). Raises UsageError for a name
// that is no such field of `table`.
ChosenFields ChooseFields(const TDbfTable& table, const std::vector<AnsiString>& names);

// Warns of Visual FoxPro's varchar fields, which are copied as they are.
void WarnOfVarcharFields(const TDbfTable& table);

// The files to write: beside the output table, named after it, for each file of the input
// (the job's -o; without it, the input's own files).
TableFiles OutputFiles(const TableJob& job, const TableFiles& in, const TDbfTable& table);

// Raises UsageError for outputs that would overwrite an input, or each other, or are no
// regular files.
void RefuseBadOutputs(const TableFiles& in, const TableFiles& out);

// The files of `out`, through symbolic links: those that exist will be replaced.
std::vector<AnsiString> Replaced(const TableFiles& out);
