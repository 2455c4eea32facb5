// TFileAccess: the engine's one door to a file's bytes. The table and memo readers go
// through it only, so that tests and the fuzzer can feed them bytes from memory.
// Offsets and sizes are in bytes; contents are raw bytes, never translated.
// Not thread-safe: one object is used by one thread at a time, except that ReadAt and Size
// may run on several threads at once while nothing writes the object.
#pragma once

#include "AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Where an open file stands against the path it was opened by: still the file there, another
// file in its place (replaced by a rename), or nothing there any more (removed, or its
// folder moved).
enum class TFileAtPath { Same, Replaced, Missing };

class TFileAccess {
public:
    virtual ~TFileAccess() = default;

    // The name used in messages (the path the file was opened by).
    virtual const AnsiString& Name() const = 0;
    // True when writes are allowed.
    virtual bool Writable() const = 0;
    // The file's current size. Throws Exception naming the file on an I/O error.
    virtual std::uint64_t Size() = 0;
    // Reads up to `n` bytes at `offset` into `buffer`; returns how many were read, fewer
    // than `n` only at the end of the file. Throws Exception on an I/O error.
    virtual std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t n) = 0;
    // Writes exactly `n` bytes at `offset`, growing the file if needed, or throws.
    // Precondition: Writable().
    virtual void WriteAt(std::uint64_t offset, const char* data, std::size_t n) = 0;
    // Makes the writes made so far durable before any later one (fdatasync on a file).
    virtual void Sync() = 0;
    // Cuts the file to `size` bytes (nothing happens when it is that short already), or
    // throws. For putting a file back as it was after a write failed. Precondition: Writable().
    virtual void Truncate(std::uint64_t size) = 0;
    // Takes an exclusive advisory lock on [offset, offset + length) without waiting.
    // Returns false when another holder has any of it. A file locks as an open file
    // description (Linux OFD locks), so two opens in one process exclude each other.
    // Locking a range this object holds already succeeds. Precondition: Writable().
    virtual bool TryLock(std::uint64_t offset, std::uint64_t length) = 0;
    // Takes a shared advisory lock on [offset, offset + length) without waiting: other
    // shared holders are allowed, exclusive ones (TryLock) are not, either way. A length of
    // 0 covers every byte from `offset` on, however far the file grows. Returns false when
    // another holder has an exclusive lock on any of it.
    virtual bool TryLockShared(std::uint64_t offset, std::uint64_t length) = 0;
    // Releases a range taken with TryLock or TryLockShared; releasing what is not held does
    // nothing.
    virtual void Unlock(std::uint64_t offset, std::uint64_t length) = 0;
    // Whether the path the file was opened by still leads to this file (same device and
    // inode). A path that cannot be looked up for another reason (a folder that may not be
    // searched) counts as Same: nothing is refused on a guess.
    virtual TFileAtPath AtPath() = 0;
};

// TryLock, tried again every 10 ms for up to `milliseconds`, for a lock that others hold
// only for the few writes of one change. Returns false when it never came free.
bool LockWaiting(TFileAccess& file, std::uint64_t offset, std::uint64_t length, int milliseconds);

// Opens the file at `path` (bytes in the file system's encoding). With `writable` it is
// opened read-write, else read-only. Throws EFileNotFound when there is no such file,
// Exception naming the path and the system's reason for any other failure (for example
// "paper.dbf: cannot open for writing: Permission denied").
std::unique_ptr<TFileAccess> OpenDiskFile(const AnsiString& path, bool writable);

// A file held in memory, for tests and the fuzzer. Locks are kept per object.
class TMemoryFile : public TFileAccess {
public:
    TMemoryFile(AnsiString name, std::string bytes, bool writable);

    // The current contents.
    const std::string& Bytes() const { return bytes_; }

    const AnsiString& Name() const override { return name_; }
    bool Writable() const override { return writable_; }
    std::uint64_t Size() override { return bytes_.size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t n) override;
    void WriteAt(std::uint64_t offset, const char* data, std::size_t n) override;
    void Sync() override {}
    void Truncate(std::uint64_t size) override {
        if (size < bytes_.size()) bytes_.resize(size);
    }
    bool TryLock(std::uint64_t, std::uint64_t) override { return true; }
    bool TryLockShared(std::uint64_t, std::uint64_t) override { return true; }
    void Unlock(std::uint64_t, std::uint64_t) override {}
    TFileAtPath AtPath() override { return TFileAtPath::Same; }

private:
    AnsiString name_;
    std::string bytes_;
    bool writable_;
};
