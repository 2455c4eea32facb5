// Children and pipes: how a child ended (returned, failed, threw, exited, was killed), events
// and values on a pipe and the end of its writers, a write without readers failing instead of
// ending the test; a program's outputs and environment; another process holding a lock.
#include "Exception.h"
#include "Files.h"
#include "LockHolder.h"
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

using namespace testsupport;

namespace {

// Each body runs in a child and is judged by its exit status alone: false and both kinds of
// exception come back as 1, while a body that calls _exit keeps its own number.
TEST(ChildProcess, EndsAsItsBodyDoes) {
    struct Case {
        const char* what;
        std::function<bool()> body;
        int exitCode;
    };
    // The bodies without a return statement need the explicit -> bool: their type would otherwise
    // be void, which std::function<bool()> does not take.
    const Case cases[] = {
        {"returns true", [] { return true; }, 0},
        {"returns false", [] { return false; }, 1},
        {"throws an Exception", []() -> bool { throw Exception("no table"); }, 1},
        {"throws something else", []() -> bool { throw 42; }, 1},
        {"ends itself", []() -> bool { ::_exit(7); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TChildProcess child(c.body);
        EXPECT_TRUE(child.Wait().ExitedWith(c.exitCode)) << child.Wait().Describe();
    }
    TChildProcess returnsNothing([] {});
    EXPECT_TRUE(returnsNothing.Wait().ExitedWith(0));
}

TEST(ChildProcess, AKilledChildSaysBySignalAndTheObjectKillsOneStillRunning) {
    TPipe started;
    pid_t pid = -1;
    {
        TChildProcess child([&] {
            if (!started.Send()) return false;
            for (;;) ::pause();
        });
        ASSERT_TRUE(started.Receive());
        pid = child.Pid();
        const TChildEnd end = child.Kill(SIGTERM);
        EXPECT_EQ(end.signal, SIGTERM);
        EXPECT_FALSE(end.ExitedWith(0));
        EXPECT_EQ(end.Describe(), "killed by signal 15 (Terminated)");
        EXPECT_EQ(child.Wait().signal, SIGTERM) << "waited once, told again";
    }
    {
        TChildProcess forgotten([&] {
            if (!started.Send()) return false;
            for (;;) ::pause();
        });
        ASSERT_TRUE(started.Receive());
        pid = forgotten.Pid();
    }
    // Signal 0 delivers nothing and only checks that the pid exists. A zombie still exists, so
    // this fails only if the destructor both ended the child and reaped it.
    EXPECT_NE(::kill(pid, 0), 0) << "the child still runs, or was never waited for";
}

TEST(Pipe, CarriesEventsAndValuesAndSaysWhenItsWritersAreGone) {
    TPipe toParent;
    TChildProcess child([&] {
        toParent.CloseReadEnd();
        struct Point {
            int id;
            double at;
        };
        return toParent.Send('a') && toParent.SendValue(Point{7, 2.5}) && toParent.SendText("and the rest");
    });
    // The parent holds a copy of the write end too. Left open, it would keep the pipe from ending,
    // and ReceiveAll below would block after the child has gone.
    toParent.CloseWriteEnd();
    char event = 0;
    ASSERT_TRUE(toParent.ReceiveValue(event));
    EXPECT_EQ(event, 'a');
    struct {
        int id;
        double at;
    } point{};
    ASSERT_TRUE(toParent.ReceiveValue(point));
    EXPECT_EQ(point.id, 7);
    EXPECT_EQ(point.at, 2.5);
    EXPECT_EQ(toParent.ReceiveAll(), "and the rest");
    EXPECT_FALSE(toParent.Receive()) << "the writer has ended";
    EXPECT_TRUE(child.Wait().ExitedWith(0));
}

TEST(Pipe, AWriteWithoutReadersFailsAndTheTestGoesOn) {
    TPipe pipe;
    // With the one read end closed, a write raises SIGPIPE, which by default ends the process;
    // Send and SendText have to return false instead.
    pipe.CloseReadEnd();
    EXPECT_FALSE(pipe.Send());
    EXPECT_FALSE(pipe.SendText("more"));
}

TEST(RunProcess, GivesBothOutputsTheStatusAndTheEnvironmentAsked) {
    // cat copies until its input ends, so the echoes wait for all 100000 bytes, more than the 64
    // KiB a Linux pipe holds by default.
    const TProcessResult r = RunProcess("sh", {"-c", "cat; echo \"$TS_ONE $HOME\"; echo warned >&2; exit 3"},
                                        std::string(100000, 'x'), {"TS_ONE=one", "HOME=/elsewhere"});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.output, std::string(100000, 'x') + "one /elsewhere\n");
    EXPECT_EQ(r.errors, "warned\n");
    EXPECT_EQ(RunProcess("/no/such/program", {}).status, 127);
}

// The lock another process holds on [offset, offset + length), as F_OFD_GETLK reports it:
// F_WRLCK, F_RDLCK, or F_UNLCK when nobody holds any of it.
short LockOn(const std::string& path, off_t offset, off_t length) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    // Asking as a writer finds read locks as well as write locks, since a write lock conflicts
    // with both. The braces above zero l_pid, which the F_OFD commands require.
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = offset;
    fl.l_len = length;
    const int result = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    // A failed open ends here too: fcntl refuses descriptor -1, and the result matches none of the
    // lock types.
    return result == 0 ? fl.l_type : -1;
}

TEST(LockHolder, HoldsItsBytesUntilItGoesAndCannotTakeBytesHeldElsewhere) {
    TTempDir dir;
    const std::string path = dir.File("paper.dbf");
    WriteFile(path, std::string(200, ' '));
    {
        // The holder has bytes 100 to 119. The probes of 0 to 99 and 120 to 199 touch that range
        // without overlapping it, while byte 110 lies inside.
        TLockHolder holder(path, 100, 20);
        EXPECT_EQ(LockOn(path, 100, 20), F_WRLCK);
        EXPECT_EQ(LockOn(path, 119, 1), F_WRLCK);
        EXPECT_EQ(LockOn(path, 0, 100), F_UNLCK);
        EXPECT_EQ(LockOn(path, 120, 80), F_UNLCK);
        EXPECT_THROW(TLockHolder(path, 110, 1), std::runtime_error);
    }
    EXPECT_EQ(LockOn(path, 0, 200), F_UNLCK);
    EXPECT_THROW(TLockHolder(dir.File("missing.dbf"), 0, 1), std::runtime_error);
}

}  // namespace
