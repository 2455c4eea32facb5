// The failures that end a run of cvconv, by the exit status they give: a file that cannot be
// read or written ("NAME: the system's reason", status 1), a reader of the output that went
// away (a quiet end, as by SIGPIPE), a command line that cannot run (status 2).
#pragma once

#include "AnsiString.h"
#include "Exception.h"

// Raises Exception("name: strerror(error)"), or BrokenPipe for EPIPE.
[[noreturn]] void FailWithErrno(const AnsiString& name, int error);

// The output `name` is a pipe (or socket) whose reader has closed it: no failure of the
// conversion, but the end of the run, which ends quietly, as a SIGPIPE death would.
class BrokenPipe : public Exception {
public:
    explicit BrokenPipe(const AnsiString& name) : Exception(name + ": the reader went away") {}
};

// A command line that cvconv cannot run: exit status 2. With `suggestHelp`, a line that
// points to --help follows the message.
class UsageError : public Exception {
public:
    explicit UsageError(AnsiString message, bool suggestHelp = true)
        : Exception(std::move(message)), suggestHelp_(suggestHelp) {}
    bool SuggestHelp() const { return suggestHelp_; }

private:
    bool suggestHelp_;
};
