/*
 * Reads inputs through system calls, holding a regular file to the length it had at open. The
 * constructor obtains the descriptor and TakeLength sets length_ and left_, which Read counts
 * down. Other inputs have no length_ and are read until the system returns 0.
 */
#include "io/InputFile.h"

#include "io/Errors.h"
#include "io/ProbePoint.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

AnsiString InputName(const AnsiString& name) { return name == "-" ? AnsiString("standard input") : name; }

InputFile::InputFile(const AnsiString& name) : name_(InputName(name)) {
    if (name == "-") {
        fd_ = STDIN_FILENO;
        TakeLength();
        return;
    }
    fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) FailWithErrno(name_, errno);
    TakeLength();
}

InputFile::~InputFile() {
    // Descriptor 0 is left open for the process.
    if (fd_ > STDIN_FILENO) close(fd_);
}

void InputFile::TakeLength() {
    struct stat st {};
    if (fstat(fd_, &st) != 0) FailWithErrno(name_, errno);
    if (!S_ISREG(st.st_mode)) return;
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    if (at < 0) FailWithErrno(name_, errno);
    // A descriptor at 30 in a file of 100 bytes gives 70; one beyond the end gives 0, not a
    // negative number that would wrap.
    length_ = static_cast<std::uint64_t>(std::max<off_t>(st.st_size - at, 0));
    left_ = *length_;
    ProbePoint("input-opened");
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    if (length_) {
        if (left_ == 0) return 0;
        // With 1000 bytes left and a buffer of 4096, only 1000 are asked for, so bytes appended
        // since are not read.
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
    }
    for (;;) {
        const ssize_t n = read(fd_, buffer, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWithErrno(name_, errno);
        }
        if (length_) {
            // A read of zero bytes returns 0 rightly, so only a request for more shows that the
            // file shrank.
            if (n == 0 && size > 0) throw Exception(BecameShorter(name_));
            left_ -= static_cast<std::uint64_t>(n);
        }
        return static_cast<std::size_t>(n);
    }
}

AnsiString BecameShorter(const AnsiString& name) {
    return name + ": the file became shorter while it was read";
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
