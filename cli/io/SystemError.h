// The forms of cvconv's file errors: "NAME: the system's reason", and the reader of an
// output that went away.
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
