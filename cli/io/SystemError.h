// The one form of cvconv's file errors: "NAME: the system's reason".
#pragma once

#include "AnsiString.h"

// Raises Exception("name: strerror(error)").
[[noreturn]] void FailWithErrno(const AnsiString& name, int error);
