// An input of cvconv read through plain POSIX calls: a named file, or standard input for "-".
// Every failure is an Exception naming the input and the system's reason
// ("in.txt: No such file or directory"). Closed when destroyed; not thread-safe.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <string>
#include <sys/stat.h>

class InputFile {
public:
    explicit InputFile(const AnsiString& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end of the input.
    std::size_t Read(char* buffer, std::size_t size);

    // The name used in messages: the path, or "standard input".
    const AnsiString& Name() const { return name_; }
    int Descriptor() const { return fd_; }

private:
    AnsiString name_;
    int fd_ = -1;
};

// The name that messages use for the input `name`: "standard input" for "-".
AnsiString InputName(const AnsiString& name);

// The status of the input `name` (standard input for "-", a named file through symbolic
// links) without opening it, which for a named pipe could wait for a writer; false when it
// cannot be looked at.
bool StatInput(const AnsiString& name, struct stat& st);

// The bytes of the file `path` whole: for small files (a .cpg). Raises Exception naming it.
std::string ReadWholeFile(const AnsiString& path);
