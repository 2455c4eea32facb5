// Table mode of s2t and t2s (--table): a dBASE table and its memo file written anew in another
// code set (UTF-8 by default), every record in the same order with its deletion flag, the
// fields in the same order, numbers, dates, logicals and binary fields as they are, each
// converted character field as wide as its longest value needs (see TranscodedWork.h), the
// memo texts in a new memo file; marked with its new code set (TranscodedMarks.h). The input
// is only read, under the engine's lock over the whole table; the new files are temporaries
// committed as one step (TableOutputs.h) once everything is converted, so that a failed or
// interrupted run leaves no file of its own behind. Always a new table (-o): the layout
// changes, so the table is never replaced in place.
#pragma once

#include "options/Options.h"

// Runs it: `job` converted as `how` says (job.truncate: a value too long is cut), with the
// shared `options`. Raises UsageError for a command line that does
// not fit the table (--in-place, a field that is no character or memo field of it, an output
// that is an input, a table whose marks name no code set and no -f, or two), Exception for a
// table that cannot be read, is damaged or is being edited, for a value that would need more
// than its field may hold (naming the record and the field; with --truncate it is cut, and
// counted), for any file that cannot be written, and under --strict at the first finding in
// table order, with nothing written; prints warnings and, unless job.quiet without --report,
// the summary on standard error.
void RunTranscodedTableMode(const Options& options, const Transcoding& how, const TableJob& job);
