// What table mode says at the end, in the words of every mode (see AccountText): one block on
// standard error with a line for the table, a line for each field converted and, for
// --report, the first findings at their places; and the place of a finding for --report and
// --strict, "paper.dbf: record 7, field LWTM, byte 13", the byte counted from 1 within the
// field's text (a memo's text for a memo field).
#pragma once

#include "AnsiString.h"
#include "DbfTable.h"
#include "report/AccountText.h"
#include "table/CodePageMarks.h"
#include "table/TableAccount.h"

#include <string>
#include <vector>

// The names of the table's fields as messages show them: from `namesIn`, the code page of the
// table's text, in the code set of the user's locale (ShownInLocale).
std::vector<std::string> ShownFieldNames(const TDbfTable& table, MarkedCodePage namesIn);

// `names` are ShownFieldNames of the table.
std::string PlaceInTable(const TDbfTable& table, const std::vector<std::string>& names, const Placed& placed);

// The summary of converting `table` to `output` (the table's own name when in place), with
// the places of the findings when `places`. For example:
//   cvconv: paper.dbf: 300 records (2 deleted), 2 fields converted, to paper-big5.dbf
//     LWTM (C): 8210 code pairs converted, 1 without counterpart (record 7), 0 passed through
//     NOTES (M): 950 code pairs converted, 0 without counterpart, 0 passed through
std::string TableSummary(const TDbfTable& table, const std::vector<std::string>& names,
                         const AnsiString& output, const AccountText& text, const TableAccount& account,
                         bool places);
