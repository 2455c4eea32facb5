#include "Files.h"

#include "Exception.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void Fail(const AnsiString& name, int error) {
    throw Exception(name + ": " + std::strerror(error));
}

// The temporary output file, kept where a signal handler can remove it.
char pendingTemp[4096];

void RemovePendingTempAndDie(int signal) {
    if (pendingTemp[0] != '\0') unlink(pendingTemp);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void SetPendingTemp(const AnsiString& path) {
    if (path.size() < sizeof pendingTemp) {
        std::memcpy(pendingTemp, path.c_str(), path.size() + 1);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, RemovePendingTempAndDie);
    }
}

void ClearPendingTemp() { pendingTemp[0] = '\0'; }

// The folder part of `path` with its trailing slash; "./" when it has none.
AnsiString FolderOf(const AnsiString& path) {
    const auto slash = path.rfind('/');
    return slash == AnsiString::npos ? AnsiString("./") : path.substr(0, slash + 1);
}

}  // namespace

InputFile::InputFile(const AnsiString& name) : name_(name == "-" ? AnsiString("standard input") : name) {
    if (name == "-") {
        fd_ = STDIN_FILENO;
        return;
    }
    fd_ = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(name_, errno);
}

InputFile::~InputFile() {
    if (fd_ > STDIN_FILENO) close(fd_);
}

std::size_t InputFile::Read(char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t n = read(fd_, buffer, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) Fail(name_, errno);
    }
}

Output::Output() : name_("standard output"), fd_(STDOUT_FILENO) {}

Output::Output(const AnsiString& name) : name_(name) {
    // A symbolic link stays a link: the file it leads to is the one replaced.
    AnsiString path = name;
    struct stat st {};
    if (lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* resolved = realpath(name.c_str(), nullptr);
        if (resolved != nullptr) {
            path = resolved;
            std::free(resolved);
        }
    }
    const bool exists = stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) Fail(name_, errno);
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
    const AnsiString folder = FolderOf(path);
    AnsiString pattern = folder + "." + path.substr(folder.size()) + ".cvconv-XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) Fail(name_ + ": cannot create a temporary file beside it", errno);
    if (fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        unlink(temp.data());
        Fail(temp.data(), error);
    }
    fd_ = fd;
    ownsFd_ = true;
    temp_ = temp.data();
    path_ = path;
    SetPendingTemp(temp_);
}

Output::~Output() {
    if (ownsFd_ && fd_ >= 0) close(fd_);
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        ClearPendingTemp();
    }
}

void Output::Write(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(name_, errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void Output::Commit() {
    if (temp_.empty()) {
        // Standard output or a device: closing reports what the last writes left pending.
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0 && errno != EINTR) Fail(name_, errno);
        return;
    }
    if (fsync(fd_) != 0) Fail(name_, errno);
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) Fail(name_, errno);
    if (rename(temp_.c_str(), path_.c_str()) != 0) Fail(name_, errno);
    temp_.clear();
    ClearPendingTemp();
    // Make the rename itself durable; a folder that cannot be synced is no failure of ours.
    const int dir = open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}
