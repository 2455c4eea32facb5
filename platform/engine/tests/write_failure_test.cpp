// A write refused half-way (a full disk) leaves the table and its memo file as they were:
// no part of a refused append is seen by any reader, and the next append that has room
// goes through. Through a file whose disk holds only so many bytes, and, when the tests run
// as root, on a real full file system (a small tmpfs).
#include "DbfTable.h"
#include "Exception.h"
#include "Files.h"
#include "SmallFileSystem.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// A file in memory on a disk with room for `capacity` bytes of it: writes over bytes it has
// already always succeed, growth stops at the capacity, and a write that needs more writes
// what fits, then fails as pwrite does on a full disk.
class TFullDiskFile : public TMemoryFile {
public:
    TFullDiskFile(AnsiString name, std::string bytes, std::uint64_t capacity)
        : TMemoryFile(std::move(name), std::move(bytes), true), capacity_(capacity) {}

    void WriteAt(std::uint64_t offset, const char* data, std::size_t n) override {
        const std::uint64_t room = offset < capacity_ ? capacity_ - offset : 0;
        TMemoryFile::WriteAt(offset, data, static_cast<std::size_t>(std::min<std::uint64_t>(n, room)));
        if (n > room) throw Exception(Name() + ": cannot write: No space left on device");
    }

private:
    std::uint64_t capacity_;
};

const std::vector<TFieldSpec> kFields = {{"ID", 'N', 6}, {"LWTM", 'C', 40}, {"NOTES", 'M', 10}};

TDbfRecord Filled(TDbfTable& table, const std::string& id, const std::string& memo) {
    TDbfRecord r = table.NewRecord();
    table.SetFieldText(r, 0, id);
    table.SetFieldText(r, 1, "\xBC\xF2\xD7\xAA\xB7\xB1 " + id);
    table.SetFieldText(r, 2, memo);
    return r;
}

TEST(WriteFailure, AnAppendRefusedAtAnyByteLeavesBothFilesAsTheyWere) {
    const std::string tableBefore =
        TableBytes(kFields, {RecordBytes(kFields, {"1", "first", "         1"})}, 0x83);
    std::string memoBefore = MemoHeader(TMemoKind::DBase3, 512) + std::string("old memo\x1A\x1A", 10);
    memoBefore.resize(1024, '\x1A');
    memoBefore[0] = 2;
    const std::string memo(700, 'm');  // two blocks
    const std::uint64_t recordLength = 1 + 6 + 40 + 10;
    // Every capacity short of what the append needs, in the memo file, then in the table.
    struct Room {
        std::uint64_t table, memo;
    };
    std::vector<Room> rooms;
    for (std::uint64_t m = memoBefore.size(); m < memoBefore.size() + 1024; m += 37)
        rooms.push_back({tableBefore.size() + recordLength, m});
    for (std::uint64_t t = tableBefore.size(); t < tableBefore.size() + recordLength; ++t)
        rooms.push_back({t, memoBefore.size() + 1024});
    for (const Room& room : rooms) {
        SCOPED_TRACE("room for " + std::to_string(room.table) + " table bytes, " + std::to_string(room.memo) +
                     " memo bytes");
        auto tableFile = std::make_unique<TFullDiskFile>("paper.dbf", tableBefore, room.table);
        auto memoFile = std::make_unique<TFullDiskFile>("paper.dbt", memoBefore, room.memo);
        const TMemoryFile* tableBytes = tableFile.get();
        const TMemoryFile* memoBytes = memoFile.get();
        auto table = TDbfTable::Open(std::move(tableFile), std::move(memoFile));
        try {
            table->AppendRecord(Filled(*table, "2", memo));
            ADD_FAILURE() << "the append went through without room for it";
        } catch (const Exception& e) {
            EXPECT_NE(e.Message().find("No space left on device"), std::string::npos) << e.Message();
        }
        ASSERT_TRUE(tableBytes->Bytes() == tableBefore) << "the table was changed";
        ASSERT_TRUE(memoBytes->Bytes() == memoBefore) << "the memo file was changed";
        EXPECT_EQ(table->RecordCount(), 1u);
    }
    // With room for it the same append goes through.
    auto tableFile =
        std::make_unique<TFullDiskFile>("paper.dbf", tableBefore, tableBefore.size() + recordLength);
    auto memoFile = std::make_unique<TFullDiskFile>("paper.dbt", memoBefore, memoBefore.size() + 1024);
    auto table = TDbfTable::Open(std::move(tableFile), std::move(memoFile));
    EXPECT_EQ(table->AppendRecord(Filled(*table, "2", memo)), 1u);
    EXPECT_EQ(table->FieldText(table->Record(1), 2), memo);
}

// The same on a real file system that fills up: a tmpfs of a few pages, filled but for a
// part of the table's last page, so that the append's write stops half-way.
TEST(WriteFailure, AnAppendOnAFullFileSystemLeavesTheFileAsItWas) {
    TTempDir dir;
    const TSmallFileSystem small(dir, "64k");
    if (!small.Unavailable().empty()) GTEST_SKIP() << small.Unavailable();
    const std::string mountPoint = small.Path();

    const std::vector<TFieldSpec> fields = {{"ID", 'N', 6}, {"LWTM", 'C', 200}};
    // 39 records of 207 bytes after a header of 97: the file ends 21 bytes before the end
    // of its second page, and an append needs a third.
    std::vector<std::string> records;
    for (int i = 0; i < 39; ++i) records.push_back(RecordBytes(fields, {std::to_string(i), "row"}));
    const std::string before = TableBytes(fields, records);
    ASSERT_EQ(before.size(), 8192u - 21);
    const std::string path = mountPoint + "/paper.dbf";
    WriteFile(path, before);
    small.Fill();
    auto table = TDbfTable::Open(path);
    TDbfRecord r = table->NewRecord();
    table->SetFieldText(r, 0, "39");
    table->SetFieldText(r, 1, "never posted");
    try {
        table->AppendRecord(r);
        ADD_FAILURE() << "appended to a full file system";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("No space left on device"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(ReadFile(path) == before) << "the file was changed";
}

}  // namespace
