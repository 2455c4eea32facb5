// Other processes in a test: a program run with its arguments (no shell) and its two outputs
// read apart; a child forked from the test that runs a function and ends; a pipe that carries
// events and small values between them. Waits are on the child or the pipe, never on a time.
// POSIX only; fork from a test that runs no other threads meanwhile.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace testsupport {

struct TProcessResult {
    int status = -1;     // the exit code, -1 when it did not exit normally (or never ran)
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs `program` (a path, or a name looked up on PATH) with `arguments`, with `input` on its
// standard input, and waits for it. Variables in `environment` ("NAME=value") are added to
// this process's environment for it, replacing those of the same name.
TProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input = "", const std::vector<std::string>& environment = {});

// How a child ended.
struct TChildEnd {
    int exitCode = -1;  // when it exited, else -1
    int signal = 0;     // the signal that ended it, else 0

    bool ExitedWith(int code) const { return signal == 0 && exitCode == code; }
    std::string Describe() const;
};

// A child process forked from this one that runs `body` and ends with 0 when it returns
// (true, for a body that returns bool), with 1 when it returns false or throws (the exception's
// message on standard error, "child: ..."); a body may end the child itself with _exit. The
// child never returns into the test, nor runs the test's exit handlers. A child still running
// when the object goes is killed and waited for.
class TChildProcess {
public:
    template <typename Body>
    explicit TChildProcess(Body body) : pid_(Fork()) {
        if (pid_ == 0) {
            RunAndExit([&body] {
                if constexpr (std::is_void_v<decltype(body())>) {
                    body();
                    return true;
                } else {
                    return static_cast<bool>(body());
                }
            });
        }
    }
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Waits for the child to end (once; later calls give the same end).
    TChildEnd Wait();
    // Sends `signal` (when it still runs) and waits for the child to end.
    TChildEnd Kill(int signal);

private:
    static pid_t Fork();
    [[noreturn]] static void RunAndExit(const std::function<bool()>& body);

    pid_t pid_;
    bool waited_ = false;
    TChildEnd end_;
};

// A pipe for events ("the lock is held", "go on") and small values between a test and its
// children. After a fork both ends are open in both processes: a side that must see the
// other side end (a read that gives false) closes the end it does not use. A write to a pipe
// whose readers are gone fails instead of killing the writer with SIGPIPE.
class TPipe {
public:
    TPipe();  // throws std::runtime_error when the system has no pipe to give
    ~TPipe();
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    // Writes the event `c`; false when it could not.
    [[nodiscard]] bool Send(char c = '.') { return SendBytes(&c, 1); }
    // Waits for an event: true with one, false when every writer has closed its end.
    bool Receive() {
        char c;
        return ReceiveBytes(&c, 1);
    }
    // A value of a type that is copied as bytes, written or read whole.
    template <typename T>
    [[nodiscard]] bool SendValue(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return SendBytes(reinterpret_cast<const char*>(&value), sizeof value);
    }
    template <typename T>
    bool ReceiveValue(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        return ReceiveBytes(reinterpret_cast<char*>(&value), sizeof value);
    }
    [[nodiscard]] bool SendText(const std::string& text) { return SendBytes(text.data(), text.size()); }
    // Everything written until every writer closed its end.
    std::string ReceiveAll();

    void CloseReadEnd();
    void CloseWriteEnd();

private:
    bool SendBytes(const char* data, std::size_t n);
    bool ReceiveBytes(char* data, std::size_t n);

    int fds_[2] = {-1, -1};
};

}  // namespace testsupport
