/*
 * Turns an errno value into the exception that reports it.
 */
#include "io/Errors.h"

#include <cerrno>
#include <cstring>

void FailWithErrno(const AnsiString& name, int error) {
    if (error == EPIPE) throw BrokenPipe(name);
    throw Exception(name + ": " + std::strerror(error));
}
