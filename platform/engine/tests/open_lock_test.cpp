// The lock that says a table is open: shared by every table object, in this process and in
// others; refused to a program that would replace the table while anyone has it open, and
// refusing opens while one holds it; untouched by the table lock. And the record count read
// under the table lock, records appended before it was taken included.
#include "DbfTable.h"
#include "EngineErrors.h"
#include "MessageOf.h"
#include "TableCommit.h"
#include "TableOpenLock.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace enginetest;
using testsupport::messageOf;

namespace {

const std::vector<TFieldLayout> kFields = {{"ID", 'N', 6}, {"LWTM", 'C', 40}};

std::string MakeTable(const TTempDir& dir, int records) {
    std::vector<std::string> rows;
    for (int i = 0; i < records; ++i)
        rows.push_back(RecordBytes(kFields, {std::to_string(i), "row " + std::to_string(i)}));
    const std::string path = dir.File("paper.dbf");
    WriteFile(path, TableBytes(kFields, rows));
    return path;
}

std::string OpenElsewhere(const std::string& path) {
    return path + ": the table is open in another program; close it there first";
}
std::string BeingReplaced(const std::string& path) {
    return path + ": another program is replacing the table; try again when it is done";
}

// The lock another open file description holds on the open lock's byte: F_RDLCK, F_WRLCK or F_UNLCK.
short LockOnOpenByte(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(kTableOpenLockOffset);
    fl.l_len = 1;
    const int result = ::fcntl(fd, F_OFD_GETLK, &fl);
    ::close(fd);
    return result == 0 ? fl.l_type : -1;
}

TEST(OpenLock, EveryOpenTableHoldsItSharedAtItsOwnByte) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 2);
    EXPECT_EQ(LockOnOpenByte(path), F_UNLCK);
    {
        auto writable = TDbfTable::Open(path);
        auto readOnly = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);  // shared: both open
        EXPECT_EQ(LockOnOpenByte(path), F_RDLCK);
        // The table lock and record locks lie elsewhere: taking and dropping them keeps it.
        readOnly->LockTable();
        readOnly->UnlockTable();
        writable->LockRecord(1);
        writable->UnlockRecord(1);
        writable.reset();
        EXPECT_EQ(LockOnOpenByte(path), F_RDLCK) << "the read-only table still has it open";
        EXPECT_EQ(messageOf([&] { TDbfTable::OpenForReplacing(path); }), OpenElsewhere(path));
    }
    EXPECT_EQ(LockOnOpenByte(path), F_UNLCK) << "let go with the last table object";
}

TEST(OpenLock, ATableOpenAnywhereIsNotTakenToBeReplaced) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 2);
    // Open in another process.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        auto table = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);
        char c = 0;
        if (::write(ready[1], "r", 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(messageOf([&] { TDbfTable::OpenForReplacing(path); }), OpenElsewhere(path));
    EXPECT_EQ(messageOf([&] { TTableCommit commit(path); }), OpenElsewhere(path));
    EXPECT_THROW(TDbfTable::OpenForReplacing(path), ETableInUse);
    EXPECT_NO_THROW(TDbfTable::Open(path)) << "another open is no trouble";
    ASSERT_EQ(::write(done[1], "d", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    // Closed there: now it may be.
    auto replacing = TDbfTable::OpenForReplacing(path);
    EXPECT_TRUE(replacing->ReadOnly());
    EXPECT_TRUE(replacing->OpenExclusively());
    EXPECT_EQ(replacing->RecordCount(), 2u);
}

TEST(OpenLock, WhileATableIsHeldToBeReplacedNothingOpensIt) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 2);
    {
        auto replacing = TDbfTable::OpenForReplacing(path);
        EXPECT_EQ(LockOnOpenByte(path), F_WRLCK);
        EXPECT_EQ(messageOf([&] { TDbfTable::Open(path); }), BeingReplaced(path));
        EXPECT_EQ(messageOf([&] { TDbfTable::Open(path, TDbfTable::TMode::ReadOnly); }), BeingReplaced(path));
        EXPECT_EQ(messageOf([&] { TDbfTable::OpenForReplacing(path); }), OpenElsewhere(path));
        EXPECT_EQ(messageOf([&] { TTableCommit commit(path); }), OpenElsewhere(path));
        // Its own table lock does not give up the exclusive hold.
        replacing->LockTable();
        replacing->UnlockTable();
        EXPECT_EQ(LockOnOpenByte(path), F_WRLCK);
    }
    EXPECT_NO_THROW(TDbfTable::Open(path));
}

// Records appended between a converter's open and its table lock: the count it works from is
// the one under the lock.
TEST(CountUnderLock, RecordsAppendedBeforeTheLockAreCounted) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 3);
    auto converter = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);
    ASSERT_EQ(converter->RecordCount(), 3u);
    {
        auto editor = TDbfTable::Open(path);  // appends in the gap
        for (const char* text : {"appended 1", "appended 2"}) {
            TDbfRecord r = editor->NewRecord();
            editor->SetFieldText(r, 1, text);
            editor->AppendRecord(r);
        }
    }
    converter->LockTable();
    EXPECT_EQ(converter->RecordCount(), 5u);
    std::string records(2 * converter->RecordLength(), '\0');
    converter->ReadRecords(3, 2, records.data());
    EXPECT_EQ(converter->FieldText(std::string_view(records).substr(0, converter->RecordLength()), 1),
              "appended 1");
    // And nobody appends while it holds the lock.
    auto editor = TDbfTable::Open(path);
    EXPECT_THROW(editor->LockRecord(0), ERecordLocked);
}

TEST(CountUnderLock, AHeaderThatChangedShapeIsRefusedAndTheLockLetGo) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 3);
    auto converter = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);
    // Another program restructures the table in place: a wider field, so a longer record.
    std::string bytes = ReadFile(path);
    bytes[10] = static_cast<char>(bytes[10] + 1);
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_EQ(::pwrite(fd, bytes.data(), 32, 0), 32);
        ::close(fd);
    }
    EXPECT_EQ(messageOf([&] { converter->LockTable(); }),
              path + ": the table's header changed while it was open.");
    EXPECT_EQ(converter->RecordCount(), 3u);
    const int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 32;
    EXPECT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0) << "the table lock was let go";
    ::close(fd);
}

}  // namespace
