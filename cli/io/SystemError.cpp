/*
 * Turns an errno value into an Exception that carries the file's name.
 */
#include "io/SystemError.h"

#include "Exception.h"

#include <cstring>

void FailWithErrno(const AnsiString& name, int error) { throw Exception(name + ": " + std::strerror(error)); }
