// An input of cvconv read through plain POSIX calls: a named file, or standard input for "-".
// A regular file is read from where its descriptor stands at open to the end it has then:
// bytes added later are not read, and a file found shorter than that is an error, so that
// one run converts one length of it whatever else writes it meanwhile. Every failure is an
// Exception naming the input and the system's reason ("in.txt: No such file or directory").
// Closed when destroyed; not thread-safe.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

class InputFile {
public:
    explicit InputFile(const AnsiString& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end of the input (for a regular file,
    // the length it had at open). Raises Exception ("in.txt: the file became shorter while
    // it was read") when a regular file ends before that.
    std::size_t Read(char* buffer, std::size_t size);

    // For a regular file, the bytes from where the descriptor stood at open to the end the
    // file had then; nothing for a pipe, a terminal or a device.
    std::optional<std::uint64_t> LengthAtOpen() const { return length_; }

    // The name used in messages: the path, or "standard input".
    const AnsiString& Name() const { return name_; }
    int Descriptor() const { return fd_; }

private:
    void TakeLength();  // for a regular file: length_ and left_

    AnsiString name_;
    int fd_ = -1;
    std::optional<std::uint64_t> length_;
    std::uint64_t left_ = 0;  // of a regular file's length at open, still to read
};

// The message of a regular file found shorter than it was at open.
AnsiString BecameShorter(const AnsiString& name);

// The name that messages use for the input `name`: "standard input" for "-".
AnsiString InputName(const AnsiString& name);

// The status of the input `name` (standard input for "-", a named file through symbolic
// links) without opening it, which for a named pipe could wait for a writer; false when it
// cannot be looked at.
bool StatInput(const AnsiString& name, struct stat& st);

// The bytes of the file `path` whole: for small files (a .cpg). Raises Exception naming it.
std::string ReadWholeFile(const AnsiString& path);
