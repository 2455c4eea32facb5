/*
 * Runs other processes for tests and exchanges bytes with them. RunProcess starts a program on
 * three pipes, polls them until both outputs have ended, and then collects the exit status.
 * TChildProcess forks a child that runs a function and leaves through RunAndExit; Wait collects it
 * and remembers how it ended, and Kill and the destructor go through Wait too. TPipe must be made
 * before the fork that shares it, since the child gets its ends by inheritance.
 */
#include "Process.h"

#include "Exception.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

namespace {

void CloseBoth(int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

// This process's environment with `added` ("NAME=value") in place of variables of their names.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& added) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // The comparison includes the '=', so "PATH=/x" replaces PATH but not PATHEXT; each added
        // entry must therefore contain one.
        for (const std::string& a : added)
            replaced = replaced || entry.compare(0, a.find('=') + 1, a, 0, a.find('=') + 1) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), added.begin(), added.end());
    return env;
}

// SIGPIPE ignored while the object lives, so that a write to a pipe without readers fails
// with EPIPE instead of ending the test.
class TPipeSignalIgnored {
public:
    TPipeSignalIgnored() : before_(::signal(SIGPIPE, SIG_IGN)) {}
    ~TPipeSignalIgnored() { ::signal(SIGPIPE, before_); }
    TPipeSignalIgnored(const TPipeSignalIgnored&) = delete;
    TPipeSignalIgnored& operator=(const TPipeSignalIgnored&) = delete;

private:
    // The handler is a setting of the whole process, so the earlier one is kept here and put back
    // by the destructor.
    sighandler_t before_;
};

// Moves `n` bytes with `move(done)`, a read or a write of what is left after `done` bytes,
// again where a signal interrupted it; false when the pipe ends or fails first.
template <typename Move>
bool Whole(std::size_t n, Move move) {
    // One call may move only part: with n = 8 and 5 bytes moved, the next call starts at offset 5.
    // Nothing to move counts as success.
    for (std::size_t done = 0; done < n;) {
        const ssize_t moved = move(done);
        if (moved < 0 && errno == EINTR) continue;
        // A read of 0 bytes means that every write end is closed.
        if (moved <= 0) return false;
        done += static_cast<std::size_t>(moved);
    }
    return true;
}

}  // namespace

TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const std::vector<std::string>& environment) {
    TProcessResult result;
    int in[2], out[2], err[2];
    if (::pipe(in) != 0) return result;
    if (::pipe(out) != 0) {
        CloseBoth(in);
        return result;
    }
    if (::pipe(err) != 0) {
        CloseBoth(in);
        CloseBoth(out);
        return result;
    }
    // The strings and pointer arrays are built before the fork, which leaves the child only system
    // calls to make before exec. The arrays point into these strings, so env must not change after
    // envp is filled.
    std::vector<std::string> env = EnvironmentWith(environment);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        // Descriptors 0 to 2 now refer to the pipes. If the child kept the write end of its own
        // input, it would never see that input end.
        CloseBoth(in);
        CloseBoth(out);
        CloseBoth(err);
        ::execvpe(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (child < 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    // Feed the input and read both outputs as they come, so that no pipe fills up.
    const TPipeSignalIgnored ignored;
    std::size_t fed = 0;
    int inFd = in[1];
    if (input.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    // poll skips an entry whose descriptor is negative, so setting fd to -1 takes a finished pipe
    // out of the loop.
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    // Only the outputs decide when to stop; a child may close both without having read all its
    // input, and that pipe is then closed after the loop.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            // Any event leads to a read, including a hang-up without data, where read gives 0 and
            // the pipe is closed.
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[k].fd);
                fds[k].fd = -1;
            }
        }
        if (fds[2].fd >= 0 && fds[2].revents != 0) {
            const ssize_t n = ::write(fds[2].fd, input.data() + fed, input.size() - fed);
            if (n > 0) fed += static_cast<std::size_t>(n);
            // Closing the pipe is how the child learns that its input has ended. A failed write,
            // such as EPIPE from a child that stopped reading, ends the feeding without failing
            // the run.
            if (n <= 0 || fed == input.size()) {
                ::close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    if (fds[2].fd >= 0) ::close(fds[2].fd);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal gives -1; a program that could not be executed gives 127, from the child's _exit.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string TChildEnd::Describe() const {
    if (signal != 0)
        return std::string("killed by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
    return "exit status " + std::to_string(exitCode);
}

pid_t TChildProcess::Fork() {
    std::fflush(nullptr);  // what the test has buffered is written once, not by both processes
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("cannot fork a child: ") + std::strerror(errno));
    return pid;
}

void TChildProcess::RunAndExit(const std::function<bool()>& body) {
    // Stays 1 when body throws, as the assignment below is then never reached.
    int status = 1;
    try {
        status = body() ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "child: %s\n", e.Message().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "child: an exception of an unknown type\n");
    }
    // _exit flushes no stdio buffers, so a body that prints to stdout must flush it itself.
    std::fflush(stderr);
    ::_exit(status);
}

TChildProcess::~TChildProcess() {
    // Kill also waits, so no zombie process is left behind.
    if (!waited_) Kill(SIGKILL);
}

TChildEnd TChildProcess::Wait() {
    if (waited_) return end_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) return end_;  // not our child (any more): nothing to say
    }
    waited_ = true;
    // Just one of the two applies, and the other field keeps its default: exit code 3 leaves
    // signal 0, and SIGKILL leaves exitCode -1.
    if (WIFEXITED(status)) end_.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end_.signal = WTERMSIG(status);
    return end_;
}

TChildEnd TChildProcess::Kill(int signal) {
    // Once the child has been collected, its pid may belong to another process, so no signal is
    // sent.
    if (!waited_) ::kill(pid_, signal);
    return Wait();
}

TPipe::TPipe() {
    // O_CLOEXEC keeps these ends out of programs started by RunProcess, which would otherwise hold
    // a write end open and delay the reader's end.
    if (::pipe2(fds_, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
}

TPipe::~TPipe() {
    CloseReadEnd();
    CloseWriteEnd();
}

void TPipe::CloseReadEnd() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    // -1 makes a second close do nothing, as when the destructor follows an explicit call.
    fds_[0] = -1;
}

void TPipe::CloseWriteEnd() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
}

bool TPipe::SendBytes(const char* data, std::size_t n) {
    const TPipeSignalIgnored ignored;
    return Whole(n, [&](std::size_t done) { return ::write(fds_[1], data + done, n - done); });
}

bool TPipe::ReceiveBytes(char* data, std::size_t n) {
    return Whole(n, [&](std::size_t done) { return ::read(fds_[0], data + done, n - done); });
}

// The caller must have closed its own write end first, or the read never sees the end.
std::string TPipe::ReceiveAll() {
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fds_[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return all;
        all.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace testsupport
