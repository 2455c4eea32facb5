// File access for cvconv through plain POSIX calls. Every failure is an Exception whose
// message names the file and the system's reason ("in.txt: No such file or directory").
// Not thread-safe; one Output per process (it registers its temporary file so that an
// interrupt removes it).
#pragma once

#include "AnsiString.h"

#include <cstddef>

// An input file, or standard input for "-". Closed when destroyed.
class InputFile {
public:
    explicit InputFile(const AnsiString& name);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Reads up to `size` bytes into `buffer`; 0 at the end of the file.
    std::size_t Read(char* buffer, std::size_t size);

private:
    AnsiString name_;
    int fd_ = -1;
};

// Where the output goes: standard output, or a file named by the user. An existing regular
// file is replaced only by Commit(): until then the bytes go to a temporary file beside it,
// which is removed when the Output is destroyed uncommitted (or the process is interrupted),
// so that a failed run leaves the old file as it was and nothing of its own behind. The new
// file keeps the old one's permissions; a symbolic link is kept and its target replaced. A
// name that exists and is no regular file (a device, a pipe) is written directly.
class Output {
public:
    Output();                                 // standard output
    explicit Output(const AnsiString& name);  // a file
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Write(const char* data, std::size_t size);
    // Makes the bytes written final: synced and renamed over the file, or standard output
    // closed, so that a late write error is still reported.
    void Commit();

private:
    AnsiString name_;  // for messages: the path, or "standard output"
    AnsiString path_;  // the file to replace; empty when writing directly
    AnsiString temp_;  // the temporary file while it exists
    int fd_ = -1;
    bool ownsFd_ = false;
};
