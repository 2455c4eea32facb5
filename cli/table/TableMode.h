// cvconv's table mode (--table): a dBASE table and its memo file converted, every record
// (deleted ones included) and every memo that a chosen field points to, into a table of the
// same layout byte for byte, written to -o OUT.dbf (and the memo and .cpg files beside it)
// or over itself with --in-place. The input is only read, under the engine's lock over the
// whole table, so that nobody edits it meanwhile; the outputs are temporaries beside their
// targets, renamed into place (memo file first, the table last) only when all is converted,
// so that a failed or interrupted run leaves the input as it was and nothing behind.
#pragma once

#include "options/Options.h"

// Runs table mode: `job` converted by `pairs`, with the shared `options`. Raises UsageError for a command
// line that does not fit the table (a field that is no character or memo field of it, an output that is the
// input), Exception for a table that cannot be read, is damaged or is being edited, for any file that cannot
// be written, and under --strict at the first finding in table order, with nothing written; prints warnings
// and, unless job.quiet without --report, the summary on standard error.
void RunTableMode(const Options& options, const PairConversion& pairs, const TableJob& job);
