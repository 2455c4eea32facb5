// cvconv's table mode (--table): a dBASE table and its memo file converted, every record
// (deleted ones included) and every memo that a chosen field points to, into a table of the
// same layout byte for byte, written to -o OUT.dbf (and the memo and .cpg files beside it)
// or over itself with --in-place. The input is only read, under the engine's lock over the
// whole table, so that nobody edits it meanwhile, its record count read under that lock; with
// --in-place the table is held exclusively before anything of it is read, so that a table
// open in another program is never replaced under it. What TableRefusals refuses is refused
// before anything is written. The outputs are temporaries beside their targets, put in place
// together by the engine's commit (TableOutputs) only when all is converted, so that a failed,
// interrupted or killed run leaves the old files as they were, and a reader never sees a mix.
#pragma once

#include "options/Options.h"

// Runs table mode: `job` with the shared `options`. Raises UsageError for a command line that
// does not fit the table (a field that is no character or memo field of it, an output that
// is the input, a table marked as converted already without --force), Exception for a table
// that cannot be read, is damaged, is being edited or is open in another program where it is
// to be replaced, for a refusal of TableRefusals, for any file that cannot be written, and
// under --strict at the first finding in table order, with nothing written; prints warnings,
// the engine's notices and, unless job.quiet without --report, the summary on standard error.
void RunTableMode(const Options& options, const TableJob& job);
