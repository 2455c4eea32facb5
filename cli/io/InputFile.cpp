#include "io/InputFile.h"

#include "io/Errors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

AnsiString InputName(const AnsiString& name) { return name == "-" ? AnsiString("standard input") : name; }

InputFile::InputFile(const AnsiString& name) : name_(InputName(name)) {
    if (name == "-") {
        fd_ = STDIN_FILENO;
        return;
    }
    fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) FailWithErrno(name_, errno);
}

InputFile::~InputFile() {
    if (fd_ > STDIN_FILENO) close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) FailWithErrno(name_, errno);
    }
}

bool StatInput(const AnsiString& name, struct stat& st) {
    return (name == "-" ? fstat(STDIN_FILENO, &st) : stat(name.c_str(), &st)) == 0;
}

std::string ReadWholeFile(const AnsiString& path) {
    InputFile in(path);
    std::string bytes;
    char buffer[4096];
    while (const std::size_t n = in.Read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
}
