// A named pipe (or a folder) where a table, its memo file or the alias file is expected is
// refused at once, with a message that says what stands there; nothing waits for a writer.
#include "AliasConfig.h"
#include "DbfTable.h"
#include "Exception.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;

namespace {

// Runs `body` in a child process killed after `seconds`: the message of the Exception it
// raised, "(no exception)", or "(blocked)" when it was still waiting when killed.
std::string MessageWithin(unsigned seconds, const std::function<void()>& body) {
    int out[2];
    if (::pipe(out) != 0) return "(no pipe)";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        ::alarm(seconds);  // SIGALRM ends a child that blocks
        std::string message = "(no exception)";
        try {
            body();
        } catch (const Exception& e) {
            message = e.Message();
        }
        const ssize_t ignored = ::write(out[1], message.data(), message.size());
        static_cast<void>(ignored);
        ::_exit(0);
    }
    ::close(out[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? "(blocked)" : message;
}

const std::vector<TFieldLayout> kMemoFields = {{"LWTM", 'C', 20}, {"NOTES", 'M', 10}};

TEST(SpecialFiles, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.dbf").c_str(), 0644), 0);
    // A table whose memo file is a named pipe.
    WriteFile(dir.File("memo.dbf"), TableBytes(kMemoFields, {}, 0x83));
    ASSERT_EQ(::mkfifo(dir.File("memo.dbt").c_str(), 0644), 0);
    // An alias file that is a named pipe.
    ASSERT_EQ(::mkfifo(dir.File("aliases.ini").c_str(), 0644), 0);
    const std::string fifo = ": is a named pipe (FIFO), not a regular file.";

    EXPECT_EQ(MessageWithin(5, [&] { TDbfTable::Open(dir.File("pipe.dbf")); }), dir.File("pipe.dbf") + fifo);
    EXPECT_EQ(MessageWithin(5, [&] { TDbfTable::Open(dir.File("pipe.dbf"), TDbfTable::TMode::ReadOnly); }),
              dir.File("pipe.dbf") + fifo);
    EXPECT_EQ(MessageWithin(5, [&] { TDbfTable::Open(dir.File("memo.dbf")); }), dir.File("memo.dbt") + fifo);
    EXPECT_EQ(MessageWithin(5,
                            [&] {
                                ::setenv("DBENGINE_CONFIG", dir.File("aliases.ini").c_str(), 1);
                                AliasFolder("dBASE Files");
                            }),
              "Alias 'dBASE Files': cannot read the alias file " + dir.File("aliases.ini") + fifo);
}

TEST(SpecialFiles, AFolderIsNamedAsOne) {
    TTempDir dir;
    ASSERT_EQ(::mkdir(dir.File("folder.dbf").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("aliases.ini").c_str(), 0755), 0);
    EXPECT_EQ(MessageWithin(5, [&] { TDbfTable::Open(dir.File("folder.dbf")); }),
              dir.File("folder.dbf") + ": is a folder, not a file.");
    EXPECT_EQ(MessageWithin(5,
                            [&] {
                                ::setenv("DBENGINE_CONFIG", dir.File("aliases.ini").c_str(), 1);
                                AliasFolder("dBASE Files");
                            }),
              "Alias 'dBASE Files': cannot read the alias file " + dir.File("aliases.ini") +
                  ": is a folder, not a file.");
}

}  // namespace
