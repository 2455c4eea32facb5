// Where cvconv writes: standard output, or a file named by the user, replaced atomically.
// Bytes for a regular file (a new one, or one that exists) go to a temporary file beside it,
// ".NAME.cvconv-XXXXXX", which this run holds locked; only Commit() puts it in the file's
// place (synced, renamed, the folder synced), or a commit of several files (TableCommit) that
// the caller runs. Destroyed uncommitted or interrupted by a signal, the output removes its
// temporary, so a failed run leaves the old file as it was and nothing of its own behind. A
// temporary that a killed run left is unlocked: the next run that writes the same file
// removes it and says so on standard error. The new file keeps the old one's permissions, and
// its owner and group where the user may give them (root; a group of the user's); through a
// symbolic link the file it leads to is replaced and the link kept. A name that exists and is
// no regular file (a device, a pipe) is written directly. Failures are Exceptions naming the
// file. Not thread-safe, but for StartWriteback.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>

class Output {
public:
    Output();                                 // standard output
    explicit Output(const AnsiString& name);  // a file
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Appends `size` bytes.
    void Write(const char* data, std::size_t size);
    // Starts writing the bytes at [offset, offset + size) of a file to disk without waiting
    // for them, so that Commit's sync finds less left to do; nothing for other outputs.
    // Safe to call from several threads.
    void StartWriteback(std::uint64_t offset, std::size_t size);
    // Whether the bytes go to a temporary that replaces a file only at the commit, so that
    // nothing of them is seen when the run fails.
    bool ReplacesFile() const { return !temp_.empty(); }

    // Makes the bytes written final: the temporary synced and renamed over the file, or the
    // output closed, so that a late write error is still reported.
    void Commit();

    // For a commit that puts the temporary in place by other means (several files as one,
    // TableCommit): the file replaced (symbolic links followed) and the temporary, while
    // ReplacesFile(); Sync() makes the temporary durable. Once that commit has run, with
    // signals held off, ForgetMovedTemporary() closes the temporary and stops removing it when
    // it is no longer at its name (renamed over the file); a temporary still there stays the
    // output's, removed when it goes.
    const AnsiString& Target() const { return path_; }
    const AnsiString& Temporary() const { return temp_; }
    void Sync();
    void ForgetMovedTemporary();

    // The name used in messages: the path, or "standard output".
    const AnsiString& Name() const { return name_; }
    int Descriptor() const { return fd_; }

private:
    // Removes the temporary, if any, and closes the descriptor, if it is the output's own.
    void Discard();
    void PutInPlace();  // Commit's steps, after Sync
    void SyncFolder() const;

    AnsiString name_;
    AnsiString path_;  // the file to replace; empty when writing directly
    AnsiString temp_;  // the temporary file while it exists
    int tempSlot_ = -1;
    int fd_ = -1;
    bool ownsFd_ = false;
};

// The folder part of `path` with its trailing slash, "./" when it has none, and the rest.
struct PathParts {
    AnsiString folder;
    AnsiString base;
};
PathParts SplitPath(const AnsiString& path);

// The file that writing `name` replaces: `name` itself, or, through symbolic links, the file
// the last one leads to (which may not exist yet); a relative link is taken from the folder
// of the link. Raises Exception naming `name` for a loop of links.
AnsiString FileToReplace(const AnsiString& name);
