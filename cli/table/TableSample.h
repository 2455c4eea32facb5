// Table mode's refusal of a table whose text looks like UTF-8 (see run/ForeignText.h): the
// test is made on the first texts of the fields to convert, record after record from the
// first, each character field's text (up to its first zero byte; one that fills the field may
// end inside a character) and each text memo a piece of its own, until 64 KiB of text or
// 4 MiB of records are read. Reads the table and its memo file only.
#pragma once

#include "CodeSet.h"
#include "DbfTable.h"
#include "table/TableWork.h"

// Raises UsageError (exit status 2) naming the table, the direction's code set and the first
// field that is not text of it, when the sample looks like UTF-8 text; Exception when the
// table cannot be read.
void RefuseForeignTable(const TDbfTable& table, const ChosenFields& fields, cvscan::Direction direction);
