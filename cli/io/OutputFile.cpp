#include "io/OutputFile.h"

#include "Exception.h"
#include "io/SignalCleanup.h"
#include "io/Errors.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kTempMark = ".cvconv-";
constexpr std::size_t kTempRandom = 6;  // the XXXXXX of mkostemp

// A write lock on the whole file, held through the descriptor (an open file description
// lock): released when the descriptor is closed, by exit or by a kill.
bool LockWhole(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Removes the temporaries for `base` in `folder` that no running cvconv holds: what a run
// killed outright left behind.
void RemoveStaleTemporaries(const AnsiString& folder, const AnsiString& base) {
    const AnsiString prefix = "." + base + kTempMark;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;  // the temporary's own creation reports what is wrong
    std::vector<AnsiString> stale;
    while (const dirent* entry = readdir(dir)) {
        const AnsiString name = entry->d_name;
        if (name.size() != prefix.size() + kTempRandom || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const AnsiString path = folder + name;
        const int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && LockWhole(fd)) stale.push_back(path);
        close(fd);
    }
    closedir(dir);
    for (const AnsiString& path : stale)
        if (unlink(path.c_str()) == 0)
            std::fprintf(stderr, "cvconv: %s, left by an interrupted run, was removed\n", path.c_str());
}

}  // namespace

PathParts SplitPath(const AnsiString& path) {
    const auto slash = path.rfind('/');
    if (slash == AnsiString::npos) return {"./", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

AnsiString FileToReplace(const AnsiString& name) {
    constexpr int kMostLinks = 40;  // as the kernel follows them before ELOOP
    AnsiString path = name;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (links == kMostLinks) FailWithErrno(name, ELOOP);
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t n = readlink(path.c_str(), target.data(), target.size());
        if (n < 0) FailWithErrno(name, errno);
        if (static_cast<std::size_t>(n) == target.size()) continue;  // grew since: read it again
        const AnsiString to(target.data(), static_cast<std::size_t>(n));
        const auto slash = path.rfind('/');
        path = to.starts_with("/") || slash == AnsiString::npos ? to : path.substr(0, slash + 1) + to;
    }
}

Output::Output() : name_("standard output"), fd_(STDOUT_FILENO) {}

Output::Output(const AnsiString& name) : name_(name) {
    const AnsiString path = FileToReplace(name);
    struct stat st {};
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) FailWithErrno(name_, errno);
        ownsFd_ = true;
        return;
    }
    // The new file gets the old one's permissions, or those of a file made afresh.
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    const PathParts parts = SplitPath(path);
    RemoveStaleTemporaries(parts.folder, parts.base);
    const AnsiString pattern = parts.folder + "." + parts.base + kTempMark + "XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    {
        // Made and registered with signals held off, so that no signal falls between the two
        // and leaves the temporary behind.
        const SignalHold hold;
        fd_ = mkostemp(temp.data(), O_CLOEXEC);
        if (fd_ < 0) FailWithErrno(name_ + ": cannot create a temporary file beside it", errno);
        ownsFd_ = true;
        temp_ = temp.data();
        try {
            tempSlot_ = RegisterTemporary(temp_);
        } catch (...) {
            Discard();
            throw;
        }
    }
    // The owner first: giving a file to another user may clear its set-user-ID bits. Where
    // the user may not give it the old owner or group, the file stays the user's.
    struct stat made {};
    if (exists && fstat(fd_, &made) == 0 && (made.st_uid != st.st_uid || made.st_gid != st.st_gid) &&
        fchown(fd_, st.st_uid, st.st_gid) != 0) {
        // Not permitted: the new file stays the user's (table mode refuses before that).
    }
    if (!LockWhole(fd_) || fchmod(fd_, mode) != 0) {
        const int error = errno;
        const AnsiString temporary = temp_;
        Discard();
        FailWithErrno(temporary, error);
    }
    path_ = path;
}

Output::~Output() { Discard(); }

void Output::Discard() {
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    if (tempSlot_ >= 0) ReleaseTemporary(tempSlot_);
    tempSlot_ = -1;
    if (ownsFd_ && fd_ >= 0) close(fd_);
    fd_ = -1;
}

void Output::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWithErrno(name_, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Output::StartWriteback(std::uint64_t offset, std::size_t size) {
    // A hint only: where the file system cannot, the sync at the commit does it all.
    if (!temp_.empty())
        sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
}

void Output::Commit() {
    Sync();
    PutInPlace();
    SyncFolder();
}

void Output::Sync() {
    if (!temp_.empty() && fsync(fd_) != 0) FailWithErrno(name_, errno);
}

void Output::ForgetMovedTemporary() {
    if (temp_.empty()) return;
    struct stat held {
    }, there{};
    if (fstat(fd_, &held) == 0 && lstat(temp_.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
        held.st_ino == there.st_ino)
        return;
    temp_.clear();
    ReleaseTemporary(tempSlot_);
    tempSlot_ = -1;
    close(fd_);  // synced before the commit; what it had to say, the commit said
    fd_ = -1;
}

void Output::PutInPlace() {
    if (temp_.empty()) {
        // Standard output or a device: closing reports what the last writes left pending.
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 && errno != EINTR) FailWithErrno(name_, errno);
        return;
    }
    // Renamed while still open and locked, so that no other run takes it for a stale one.
    if (rename(temp_.c_str(), path_.c_str()) != 0) FailWithErrno(name_, errno);
    temp_.clear();
    ReleaseTemporary(tempSlot_);
    tempSlot_ = -1;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) FailWithErrno(name_, errno);
}

void Output::SyncFolder() const {
    // Make the rename itself durable; a folder that cannot be synced is no failure of ours.
    if (path_.empty()) return;
    const int dir = open(SplitPath(path_).folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
