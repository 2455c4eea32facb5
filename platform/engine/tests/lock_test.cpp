// Advisory locks between processes and between opens in one process, appends from two
// processes at once, and a table whose file may not be written. The lock that says a table is
// open: shared by every table object, in this process and in others; refused to a program that
// would replace the table while anyone has it open, and refusing opens while one holds it;
// untouched by the table lock. And the record count read under the table lock, records
// appended before it was taken included.
#include "DbfTable.h"
#include "EngineErrors.h"
#include "Files.h"
#include "LockHolder.h"
#include "MessageOf.h"
#include "Process.h"
#include "TableCommit.h"
#include "TableFixtures.h"
#include "TableOpenLock.h"
#include "TempDir.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;
using testsupport::messageOf;

namespace {

const std::vector<TFieldSpec> kFields = {{"ID", 'N', 6}, {"LWTM", 'C', 40}};

std::string MakeTable(const TTempDir& dir, int records) {
    std::vector<std::string> rows;
    for (int i = 0; i < records; ++i)
        rows.push_back(RecordBytes(kFields, {std::to_string(i), "row " + std::to_string(i)}));
    const std::string path = dir.File("paper.dbf");
    WriteFile(path, TableBytes(kFields, rows));
    return path;
}

TEST(Locks, ARecordEditedInAnotherProcessIsRefusedAndNothingIsLost) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 3);
    TPipe locked, tried;
    TChildProcess child([&] {
        auto table = TDbfTable::Open(path);
        table->LockRecord(1);
        TDbfRecord edit = table->LoadRecord(1);
        table->SetFieldText(edit, 1, "child's edit");
        if (!locked.Send() || !tried.Receive()) return false;  // the parent has tried and failed
        table->WriteRecord(1, edit);
        table->UnlockRecord(1);
        return true;
    });
    ASSERT_TRUE(locked.Receive());

    auto table = TDbfTable::Open(path);
    try {
        table->LockRecord(1);
        ADD_FAILURE() << "took a lock that another process holds";
    } catch (const ERecordLocked& e) {
        EXPECT_EQ(e.Message(), "Record locked by another user.");
    }
    TDbfRecord mine = table->LoadRecord(1);
    table->SetFieldText(mine, 1, "parent's edit");
    EXPECT_THROW(table->WriteRecord(1, mine), ERecordLocked);
    EXPECT_THROW(table->DeleteRecord(1), ERecordLocked);
    TDbfRecord other = table->LoadRecord(0);
    table->SetFieldText(other, 1, "parent's other edit");
    table->WriteRecord(0, other);  // a record nobody else holds

    ASSERT_TRUE(tried.Send());
    EXPECT_TRUE(child.Wait().ExitedWith(0)) << child.Wait().Describe();
    table->LockRecord(1);  // free now; reads afresh
    EXPECT_EQ(table->FieldText(table->Record(1), 1), "child's edit");
    EXPECT_EQ(table->FieldText(table->Record(0), 1), "parent's other edit");
    EXPECT_FALSE(table->IsDeleted(1));
}

TEST(Locks, TwoOpensInOneProcessExcludeEachOther) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 2);
    auto first = TDbfTable::Open(path);
    auto second = TDbfTable::Open(path);
    first->LockRecord(0);
    EXPECT_NO_THROW(first->LockRecord(0)) << "holding a lock already is no error";
    EXPECT_THROW(second->LockRecord(0), ERecordLocked);
    EXPECT_NO_THROW(second->LockRecord(1));
    first->UnlockRecord(0);
    EXPECT_NO_THROW(second->LockRecord(0));
}

// What the appender of the test below does, told as it happens: a refused try of the header
// lock (an appender that finds another's header lock and waits for it), or its end.
struct TAppenderNews {
    std::mutex mutex;
    std::condition_variable told;
    int refused = 0;
    bool appended = false;

    void Refused() {
        std::lock_guard<std::mutex> lock(mutex);
        ++refused;
        told.notify_all();
    }
    void Appended() {
        std::lock_guard<std::mutex> lock(mutex);
        appended = true;
        told.notify_all();
    }
    // Waits until the header lock was refused or the append ended: false after kPatience.
    bool WaitForEither() {
        std::unique_lock<std::mutex> lock(mutex);
        return told.wait_for(lock, testsupport::kPatience, [this] { return refused > 0 || appended; });
    }
};

// The table file as the engine opens it, telling each refused try of the header lock.
class TRefusalsTold : public TFileAccess {
public:
    TRefusalsTold(std::unique_ptr<TFileAccess> file, TAppenderNews& news)
        : file_(std::move(file)), news_(news) {}

    const AnsiString& Name() const override { return file_->Name(); }
    bool Writable() const override { return file_->Writable(); }
    std::uint64_t Size() override { return file_->Size(); }
    std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t n) override {
        return file_->ReadAt(offset, buffer, n);
    }
    void WriteAt(std::uint64_t offset, const char* data, std::size_t n) override {
        file_->WriteAt(offset, data, n);
    }
    void Sync() override { file_->Sync(); }
    void Truncate(std::uint64_t size) override { file_->Truncate(size); }
    bool TryLock(std::uint64_t offset, std::uint64_t length) override {
        const bool locked = file_->TryLock(offset, length);
        if (!locked && offset == 0) news_.Refused();
        return locked;
    }
    bool TryLockShared(std::uint64_t offset, std::uint64_t length) override {
        return file_->TryLockShared(offset, length);
    }
    void Unlock(std::uint64_t offset, std::uint64_t length) override { file_->Unlock(offset, length); }
    TFileAtPath AtPath() override { return file_->AtPath(); }

private:
    std::unique_ptr<TFileAccess> file_;
    TAppenderNews& news_;
};

// Another program holds the header (bytes 0 to 31) as it appends: an append here is refused
// the lock, waits, and goes through once the header is let go, without a word.
TEST(Locks, AnAppendWaitsForTheHeaderLockOfAnother) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 1);
    std::optional<TLockHolder> header(std::in_place, path, 0, 32);
    TAppenderNews news;
    auto table = TDbfTable::Open(std::make_unique<TRefusalsTold>(OpenDiskFile(path, true), news), nullptr);
    std::string failure;
    std::thread appender([&] {
        try {
            EXPECT_EQ(table->AppendRecord(table->NewRecord()), 1u);
        } catch (const Exception& e) {
            failure = e.Message();
        }
        news.Appended();
    });
    EXPECT_TRUE(news.WaitForEither()) << "the append never tried the header";
    {
        std::lock_guard<std::mutex> lock(news.mutex);
        EXPECT_FALSE(news.appended) << "ended while another held the header: "
                                    << (failure.empty() ? "appended" : failure);
    }
    header.reset();
    appender.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(TDbfTable::Open(path)->RecordCount(), 2u);
}

TEST(Locks, TwoProcessesAppendingAtOnceLoseNoRecord) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 0);
    constexpr int kEach = 150;
    auto appender = [&](const std::string& who) {
        return TChildProcess([&, who] {
            auto table = TDbfTable::Open(path);
            for (int i = 0; i < kEach; ++i) {
                TDbfRecord r = table->NewRecord();
                table->SetFieldText(r, 1, who + std::to_string(i));
                table->AppendRecord(r);
            }
            return true;
        });
    };
    TChildProcess a = appender("a"), b = appender("b");
    EXPECT_TRUE(a.Wait().ExitedWith(0)) << a.Wait().Describe();
    EXPECT_TRUE(b.Wait().ExitedWith(0)) << b.Wait().Describe();
    auto table = TDbfTable::Open(path);
    ASSERT_EQ(table->RecordCount(), 2u * kEach);
    std::set<std::string> seen;
    for (std::uint32_t i = 0; i < table->RecordCount(); ++i)
        seen.insert(table->FieldText(table->Record(i), 1));
    EXPECT_EQ(seen.size(), 2u * kEach);
}

// A file this process may not write: opened read-only, it browses and refuses edits.
// Root may write anything, so the check runs in a child that gives up root.
TEST(ReadOnly, ATableThatCannotBeWrittenStillBrowses) {
    TTempDir dir;
    const std::string path = MakeTable(dir, 3);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string before = ReadFile(path);
    TChildProcess child([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
        auto table = TDbfTable::Open(path);
        bool browses = table->ReadOnly() && table->RecordCount() == 3 &&
                       table->FieldText(table->Record(2), 1) == "row 2" && table->PriorLive(99) == 2;
        int refused = 0;
        auto attempt = [&](auto&& write) {
            try {
                write();
            } catch (const Exception& e) {
                refused += e.Message() == path + ": the table is read-only.";
            }
        };
        attempt([&] { table->LockRecord(0); });
        attempt([&] { table->WriteRecord(0, table->LoadRecord(0)); });
        attempt([&] { table->AppendRecord(table->NewRecord()); });
        attempt([&] { table->DeleteRecord(0); });
        return browses && refused == 4;
    });
    EXPECT_TRUE(child.Wait().ExitedWith(0)) << child.Wait().Describe();
    EXPECT_EQ(ReadFile(path), before);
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
    TPipe opened, done;
    TChildProcess child([&] {
        auto table = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);
        return opened.Send() && done.Receive();
    });
    ASSERT_TRUE(opened.Receive());
    EXPECT_EQ(messageOf([&] { TDbfTable::OpenForReplacing(path); }), OpenElsewhere(path));
    EXPECT_EQ(messageOf([&] { TTableCommit commit(path); }), OpenElsewhere(path));
    EXPECT_THROW(TDbfTable::OpenForReplacing(path), ETableInUse);
    EXPECT_NO_THROW(TDbfTable::Open(path)) << "another open is no trouble";
    ASSERT_TRUE(done.Send());
    EXPECT_TRUE(child.Wait().ExitedWith(0)) << child.Wait().Describe();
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
