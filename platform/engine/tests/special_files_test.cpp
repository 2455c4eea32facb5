// A named pipe (or a folder) where a table, its memo file or the alias file is expected is
// refused at once, with a message that says what stands there; nothing waits for a writer.
#include "AliasConfig.h"
#include "DbfTable.h"
#include "Environment.h"
#include "Exception.h"
#include "Files.h"
#include "MessageOf.h"
#include "Process.h"
#include "TableFixtures.h"
#include "TempDir.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Runs `body` in a child process: the message of the Exception it raised, "(no exception)",
// or "(blocked)" when it was still waiting after kPatience, which a child that waits for a
// peer of a named pipe would be forever.
std::string MessageInAChild(const std::function<void()>& body) {
    TPipe message;
    TChildProcess child([&] {
        message.CloseReadEnd();
        ::alarm(static_cast<unsigned>(kPatience.count() / 1000));  // SIGALRM ends a child that blocks
        return message.SendText(messageOf(body));
    });
    message.CloseWriteEnd();
    const std::string said = message.ReceiveAll();
    return child.Wait().signal == SIGALRM ? "(blocked)" : said;
}

const std::vector<TFieldSpec> kMemoFields = {{"LWTM", 'C', 20}, {"NOTES", 'M', 10}};

TEST(SpecialFiles, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    TTempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("pipe.dbf").c_str(), 0644), 0);
    // A table whose memo file is a named pipe.
    WriteFile(dir.File("memo.dbf"), TableBytes(kMemoFields, {}, 0x83));
    ASSERT_EQ(::mkfifo(dir.File("memo.dbt").c_str(), 0644), 0);
    // An alias file that is a named pipe.
    ASSERT_EQ(::mkfifo(dir.File("aliases.ini").c_str(), 0644), 0);
    const std::string fifo = ": is a named pipe (FIFO), not a regular file.";

    EXPECT_EQ(MessageInAChild([&] { TDbfTable::Open(dir.File("pipe.dbf")); }), dir.File("pipe.dbf") + fifo);
    EXPECT_EQ(MessageInAChild([&] { TDbfTable::Open(dir.File("pipe.dbf"), TDbfTable::TMode::ReadOnly); }),
              dir.File("pipe.dbf") + fifo);
    EXPECT_EQ(MessageInAChild([&] { TDbfTable::Open(dir.File("memo.dbf")); }), dir.File("memo.dbt") + fifo);
    const TAliasFile aliases(dir.File("aliases.ini"));
    EXPECT_EQ(MessageInAChild([&] { AliasFolder("dBASE Files"); }),
              "Alias 'dBASE Files': cannot read the alias file " + dir.File("aliases.ini") + fifo);
}

TEST(SpecialFiles, AFolderIsNamedAsOne) {
    TTempDir dir;
    dir.Folder("folder.dbf");
    dir.Folder("aliases.ini");
    EXPECT_EQ(MessageInAChild([&] { TDbfTable::Open(dir.File("folder.dbf")); }),
              dir.File("folder.dbf") + ": is a folder, not a file.");
    const TAliasFile aliases(dir.File("aliases.ini"));
    EXPECT_EQ(MessageInAChild([&] { AliasFolder("dBASE Files"); }),
              "Alias 'dBASE Files': cannot read the alias file " + dir.File("aliases.ini") +
                  ": is a folder, not a file.");
}

}  // namespace
