/*
 * Gives the engine positioned reads, writes and range locks on a disk file, and the same interface
 * over a string in memory. OpenDiskFile checks the path, opens it, refuses what is not a regular
 * file and then hands the descriptor to a TDiskFile, which closes it on destruction. Both lock
 * calls share SetLock, which separates a range held elsewhere from a real failure.
 */
#include "FileAccess.h"

#include "EngineErrors.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

AnsiString SystemError(const AnsiString& name, const char* what, int error) {
    return name + ": " + what + ": " + std::strerror(error);
}

// An open-file-description lock request of `type` (F_WRLCK, F_UNLCK) on a byte range.
struct flock LockRange(short type, std::uint64_t offset, std::uint64_t length) {
    // The empty braces also zero l_pid, which the F_OFD_ commands require to be 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(offset);
    fl.l_len = static_cast<off_t>(length);
    return fl;
}

// A file on disk, reached with pread/pwrite so that nothing is mapped or cached here.
class TDiskFile : public TFileAccess {
public:
    TDiskFile(AnsiString name, int fd, bool writable)
        : name_(std::move(name)), fd_(fd), writable_(writable) {}
    ~TDiskFile() override { ::close(fd_); }  // closing drops every OFD lock it holds

    const AnsiString& Name() const override { return name_; }
    bool Writable() const override { return writable_; }

    std::uint64_t Size() override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) throw Exception(SystemError(name_, "cannot read its size", errno));
        return static_cast<std::uint64_t>(st.st_size);
    }

    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            // pread may deliver less than asked, so buffer and file offset both advance by `done`:
            // after 3000 of 4096 bytes the next call asks for 1096 at offset + 3000.
            ssize_t got = ::pread(fd_, buffer + done, n - done, static_cast<off_t>(offset + done));
            if (got < 0) {
                // A signal arrived before any byte was moved; the same piece is asked for again.
                if (errno == EINTR) continue;
                throw Exception(SystemError(name_, "cannot read", errno));
            }
            if (got == 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    void WriteAt(std::uint64_t offset, const char* data, std::size_t n) override {
        std::size_t done = 0;
        while (done < n) {
            ssize_t put = ::pwrite(fd_, data + done, n - done, static_cast<off_t>(offset + done));
            if (put < 0) {
                if (errno == EINTR) continue;
                throw Exception(SystemError(name_, "cannot write", errno));
            }
            done += static_cast<std::size_t>(put);
        }
    }

    void Sync() override {
        if (::fdatasync(fd_) != 0) throw Exception(SystemError(name_, "cannot flush to disk", errno));
    }

    void Truncate(std::uint64_t size) override {
        // ftruncate would lengthen a shorter file with zero bytes, so a size at or past the end
        // must stop here.
        if (size >= Size()) return;
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
            throw Exception(SystemError(name_, "cannot cut back", errno));
    }

    bool TryLock(std::uint64_t offset, std::uint64_t length) override {
        return SetLock(F_WRLCK, offset, length);
    }

    bool TryLockShared(std::uint64_t offset, std::uint64_t length) override {
        // A read lock needs only a descriptor open for reading, so this also works on a file
        // opened read-only; the F_WRLCK of TryLock needs one open for writing.
        return SetLock(F_RDLCK, offset, length);
    }

    void Unlock(std::uint64_t offset, std::uint64_t length) override {
        struct flock fl = LockRange(F_UNLCK, offset, length);
        ::fcntl(fd_, F_OFD_SETLK, &fl);
    }

    TFileAtPath AtPath() override {
        struct stat held {
        }, there{};
        // fstat describes the open file even after its name is gone, while stat describes whatever
        // the path leads to now; comparing the two shows a replacement.
        if (::fstat(fd_, &held) != 0) return TFileAtPath::Same;
        if (::stat(name_.c_str(), &there) != 0)
            return errno == ENOENT || errno == ENOTDIR ? TFileAtPath::Missing : TFileAtPath::Same;
        // An inode number is unique only within its device, so both must match.
        return held.st_dev == there.st_dev && held.st_ino == there.st_ino ? TFileAtPath::Same
                                                                          : TFileAtPath::Replaced;
    }

private:
    bool SetLock(short type, std::uint64_t offset, std::uint64_t length) {
        struct flock fl = LockRange(type, offset, length);
        if (::fcntl(fd_, F_OFD_SETLK, &fl) == 0) return true;
        // Either code can report a conflicting lock, which is an ordinary answer for the caller;
        // any other error is thrown.
        if (errno == EAGAIN || errno == EACCES) return false;
        throw Exception(SystemError(name_, "cannot lock", errno));
    }

    AnsiString name_;
    int fd_;
    bool writable_;
};

}  // namespace

namespace {

// What a file that is not a regular one is, for the message that refuses it.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a named pipe (FIFO), not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    return "not a regular file";
}

}  // namespace

std::unique_ptr<TFileAccess> OpenDiskFile(const AnsiString& path, bool writable) {
    if (path.empty()) throw EFileNotFound("No file name given.");
    // The system call would stop at the zero byte and open the shorter name in front of it.
    if (path.find('\0') != AnsiString::npos)
        throw Exception(path.substr(0, path.find('\0')) + ": a file name cannot hold a zero byte.");
    // O_NONBLOCK: the open of a FIFO (or a device) must not wait for a peer; what it opened
    // is refused below before anything is read from it.
    int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Saved at once, because building the message may change errno.
        int error = errno;
        if (error == ENOENT) throw EFileNotFound(path + ": file not found.");
        // Opening a folder for writing fails here; opened read-only it succeeds, and the S_ISREG
        // test below refuses it with the same wording.
        if (error == EISDIR) throw Exception(path + ": is " + KindOf(S_IFDIR) + ".");
        throw Exception(SystemError(path, writable ? "cannot open for writing" : "cannot open", error));
    }
    struct stat st {};
    // Asks about the descriptor, not the path, so the answer concerns the very file that was
    // opened even if the path changes meanwhile.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throw Exception(SystemError(path, "cannot read its kind", error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Exception(path + ": is " + KindOf(st.st_mode) + ".");
    }
    // A regular file ignores O_NONBLOCK; dropped all the same so that the flag means nothing later.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return std::make_unique<TDiskFile>(path, fd, writable);
}

bool LockWaiting(TFileAccess& file, std::uint64_t offset, std::uint64_t length, int milliseconds) {
    // The lock is tried before the time is checked, so 0 milliseconds still gives one try, and 30
    // gives four, at 0, 10, 20 and 30. Only the sleeps are counted.
    for (int waited = 0;; waited += 10) {
        if (file.TryLock(offset, length)) return true;
        if (waited >= milliseconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TMemoryFile::TMemoryFile(AnsiString name, std::string bytes, bool writable)
    : name_(std::move(name)), bytes_(std::move(bytes)), writable_(writable) {}

std::size_t TMemoryFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t n) {
    if (offset >= bytes_.size()) return 0;
    // The subtraction cannot wrap, since offset is below the size here. With 10 bytes held, offset
    // 8 and n 4, it copies 2.
    std::size_t got = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, got);
    return got;
}

void TMemoryFile::WriteAt(std::uint64_t offset, const char* data, std::size_t n) {
    // A write beyond the end fills the gap with zero bytes, as a gap in a disk file reads back.
    if (offset + n > bytes_.size()) bytes_.resize(offset + n, '\0');
    std::memcpy(bytes_.data() + offset, data, n);
}
