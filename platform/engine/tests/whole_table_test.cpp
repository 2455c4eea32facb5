// The engine's whole-table access for programs that copy or convert a table: raw bytes and
// records, memo pointers and where each memo's text lies, and the lock over the whole
// table that shuts out editors and appenders but not readers.
#include "DbfTable.h"
#include "EngineErrors.h"
#include "Files.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <tuple>

using namespace testsupport;

namespace {

// Tables and memo files are built byte by byte from fixtures, so each offset, length and message
// can be checked against bytes the test knows. Most tests open them from memory; the thread and
// lock tests use real files, the latter because several opens must meet on one path. A memo is
// reached in two steps: MemoBlock takes the block number out of a record, and TMemoFile::Locate
// turns a block number into the extent of its text. The lock test is one sequence in which each
// step relies on the locks left by those before it.
const std::vector<TFieldSpec> kFields = {{"NAME", 'C', 6}, {"NOTES", 'M', 10}};

// The two names given here are the ones that error messages carry in place of a path.
std::unique_ptr<TDbfTable> FromBytes(const std::string& table, const std::string& memo) {
    return TDbfTable::Open(std::make_unique<TMemoryFile>("paper.dbf", table, false),
                           std::make_unique<TMemoryFile>("paper.memo", memo, false));
}

TEST(WholeTable, ReadsRecordsAndRawBytesAsStored) {
    std::vector<std::string> records;
    for (int i = 0; i < 300; ++i)
        records.push_back(RecordBytes(kFields, {"r" + std::to_string(i), ""}, i % 5 == 2));
    const std::string bytes = TableBytes(kFields, records, 0x83) + "trailing";
    auto table = FromBytes(bytes, MemoHeader(TMemoKind::DBase3, 512));
    // A header of 32 bytes, two fields of 32 and the 0x0D; records of 1 + 6 + 10 bytes.
    const std::size_t length = 17;
    ASSERT_EQ(table->RecordLength(), length);

    EXPECT_EQ(table->FileSize(), bytes.size());
    EXPECT_EQ(table->RecordOffset(0), 97u);
    EXPECT_EQ(table->RecordOffset(299), 97u + 299 * length);
    EXPECT_EQ(bytes.substr(table->RecordOffset(299), length), records[299]);
    // The filler differs from what the records hold, so bytes that ReadRecords failed to write
    // would show up in the comparison.
    std::string got(120 * length, '?');
    table->ReadRecords(150, 120, got.data());
    for (std::size_t i = 0; i < 120; ++i)
        ASSERT_EQ(got.substr(i * length, length), records[150 + i])
            << "record " << 150 + i << ", deleted ones as stored";

    std::string tail(64, '\0');
    // Asking for 64 bytes where 9 remain is no error: ReadBytes returns the count it got. Offset
    // 97 + 300 * 17 = 5197 is just past the last record, where the 0x1A end mark stands.
    const std::size_t n = table->ReadBytes(table->RecordOffset(300), tail.data(), tail.size());
    EXPECT_EQ(tail.substr(0, n),
              "\x1A"
              "trailing");

    std::string none(length, '\0');
    // A count of zero is accepted even when the start is one past the last record.
    EXPECT_NO_THROW(table->ReadRecords(300, 0, none.data()));
    try {
        // Records count from 0, so 299 exists and the message names 300, the first one missing.
        table->ReadRecords(299, 2, got.data());
        ADD_FAILURE() << "read past the last record";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "paper.dbf: there is no record 300 (the table has 300).");
    }
}

// Eight threads share one table object, each reading its own 500 of the 4000 records into its own
// string. The values differ from record to record, so data read from a wrong place cannot pass
// unnoticed.
TEST(WholeTable, ReadsRecordsOnSeveralThreadsAtOnce) {
    TTempDir dir;
    std::vector<std::string> records;
    for (int i = 0; i < 4000; ++i)
        records.push_back(RecordBytes({{"ID", 'C', 30}}, {std::to_string(i * 7919)}));
    const std::string bytes = TableBytes({{"ID", 'C', 30}}, records);
    WriteFile(dir.File("t.dbf"), bytes);
    auto table = TDbfTable::Open(dir.File("t.dbf"), TDbfTable::TMode::ReadOnly);
    std::vector<std::string> parts(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < parts.size(); ++t)
        threads.emplace_back([&, t] {
            // A record is 31 bytes, the deletion mark and the 30 of ID. The vector of parts keeps
            // its size while the threads run, so these references stay valid.
            parts[t].resize(500 * 31);
            for (int round = 0; round < 20; ++round) table->ReadRecords(t * 500, 500, parts[t].data());
        });
    for (std::thread& t : threads) t.join();
    std::string all;
    for (const std::string& p : parts) all += p;
    EXPECT_EQ(all, bytes.substr(table->HeaderLength(), 4000 * 31));
}

TEST(WholeTable, MemoBlockReadsThePointerAndRefusesABadOne) {
    auto table =
        FromBytes(TableBytes(kFields,
                             {RecordBytes(kFields, {"a", "        12"}), RecordBytes(kFields, {"b", ""}),
                              RecordBytes(kFields, {"c", "      1x2 "})},
                             0x83),
                  MemoHeader(TMemoKind::DBase3, 512));
    // Only the pointer is read: the memo file here is a bare header, and block 12 still comes back
    // without an error.
    EXPECT_EQ(table->MemoBlock(table->Record(0), 1), 12u);
    EXPECT_EQ(table->MemoBlock(table->Record(1), 1), 0u) << "a blank pointer is no memo";
    try {
        table->MemoBlock(table->Record(2), 1);
        ADD_FAILURE() << "accepted a bad pointer";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "paper.dbf: field NOTES holds a bad memo pointer '      1x2 '.");
    }
}

TEST(WholeTable, LocateGivesWhereEachKindOfMemoKeepsItsText) {
    const std::string text = "\xB1\xB8\xD7\xA2 notes";
    // The text is 10 bytes long. dBASE IV stores its length low byte first and counts the 8 bytes
    // before the text, hence 0x12 = 18; FoxPro stores it high byte first and counts the text
    // alone, hence 0x0A. Those 8 bytes also move the offset from 512 to 520.
    struct Case {
        const char* what;
        TMemoFile::TKind kind;
        std::uint32_t blockSize;
        std::string block;  // the memo's first block as stored
        std::uint64_t offset, length;
        bool isText;
    } cases[] = {
        {"dBASE III: the text runs to 0x1A", TMemoFile::TKind::DBase3, 512, text + "\x1A\x1A", 512, 10, true},
        {"dBASE IV: marker and length", TMemoFile::TKind::DBase4, 512,
         std::string("\xFF\xFF\x08\x00\x12\x00\x00\x00", 8) + text, 520, 10, true},
        {"FoxPro text", TMemoFile::TKind::FoxPro, 64, std::string("\0\0\0\x01\0\0\0\x0A", 8) + text, 520, 10,
         true},
        {"FoxPro picture", TMemoFile::TKind::FoxPro, 64, std::string("\0\0\0\0\0\0\0\x0A", 8) + text, 520, 10,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TMemoKind written = c.kind == TMemoFile::TKind::DBase3   ? TMemoKind::DBase3
                                  : c.kind == TMemoFile::TKind::DBase4 ? TMemoKind::DBase4
                                                                       : TMemoKind::FoxPro;
        std::string memo = MemoHeader(written, c.blockSize) + c.block;
        // Pads the file with zeros to a whole number of blocks: 512 + 18 = 530 bytes become 576
        // with blocks of 64.
        memo.resize(memo.size() + c.blockSize - memo.size() % c.blockSize, '\0');
        TMemoFile file(std::make_unique<TMemoryFile>("paper.memo", memo, false), c.kind);
        // The first block after the 512-byte header: number 1 with blocks of 512, number 8 with
        // blocks of 64.
        const std::uint32_t block = 512 / c.blockSize;
        const TMemoFile::TExtent extent = file.Locate(block, "NOTES");
        EXPECT_EQ(extent.offset, c.offset);
        EXPECT_EQ(extent.length, c.length);
        EXPECT_EQ(extent.text, c.isText);
        EXPECT_EQ(memo.substr(extent.offset, extent.length), text);
        EXPECT_EQ(file.Read(block, "NOTES"), text);
        EXPECT_EQ(file.Size(), memo.size());
        // Block 0 stands for no memo, so it gives an empty extent where a block past the end
        // throws.
        const TMemoFile::TExtent none = file.Locate(0, "NOTES");
        EXPECT_EQ(none.length, 0u);
        EXPECT_THROW(file.Locate(block + 100, "NOTES"), Exception);

        // On bytes the caller holds: the same, and the file's size is the one given.
        const auto bytes = [&](std::uint64_t offset, std::size_t n) {
            return std::string_view(memo).substr(offset, n);
        };
        const TMemoFile::TExtent held = file.Locate(block, "NOTES", memo.size(), bytes);
        EXPECT_EQ(std::tie(held.offset, held.length, held.text), std::tie(c.offset, c.length, c.isText));
        try {
            // The size given leaves room for the header only, so the block is refused although the
            // callback could still supply its bytes.
            file.Locate(block, "NOTES", 512, bytes);
            ADD_FAILURE() << "a block past the size given";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), "paper.memo: memo of field NOTES at block " + std::to_string(block) +
                                       " is past the end of the memo file (512 bytes).");
        }
    }
}

TEST(WholeTable, TheTableLockShutsOutEditsAndAppendsButNotReaders) {
    TTempDir dir;
    const std::vector<TFieldSpec> fields = {{"LWTM", 'C', 20}};
    const std::string path = dir.File("paper.dbf");
    WriteFile(path, TableBytes(fields, {RecordBytes(fields, {"a"}), RecordBytes(fields, {"b"})}));

    // Opens of one file in one process exclude each other as other processes do.
    auto converter = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);
    auto editor = TDbfTable::Open(path);
    auto reader = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);

    editor->LockRecord(1);
    try {
        converter->LockTable();
        ADD_FAILURE() << "locked a table whose record another holds";
    } catch (const ERecordLocked& e) {
        EXPECT_EQ(e.Message(), "Record locked by another user.");
    }
    // The record has to be released first, or the table lock below would be refused again.
    editor->UnlockRecord(1);

    converter->LockTable();  // a read-only open may take it
    // Locks are not counted: the single UnlockTable further down undoes both calls.
    EXPECT_NO_THROW(converter->LockTable()) << "holding it already is no error";
    EXPECT_THROW(editor->LockRecord(0), ERecordLocked);
    EXPECT_THROW(editor->DeleteRecord(1), ERecordLocked);
    // Just the base Exception is required here, unlike the two refusals above.
    EXPECT_THROW(editor->AppendRecord(editor->NewRecord()), Exception);
    EXPECT_NO_THROW(reader->LockTable()) << "another reader shares it";
    EXPECT_EQ(reader->FieldText(reader->Record(1), 0), "b");
    // Each open holds its own share, so letting this one go must leave the converter's in force.
    reader->UnlockTable();
    EXPECT_THROW(editor->LockRecord(0), ERecordLocked) << "still held by the converter";

    converter->UnlockTable();
    EXPECT_NO_THROW(editor->LockRecord(0));
    editor->UnlockRecord(0);
    converter->LockTable();
    converter.reset();  // the object going lets the lock go
    EXPECT_NO_THROW(editor->DeleteRecord(1));
    // The first byte of a record is its deletion mark, and an asterisk there means deleted.
    EXPECT_EQ(ReadFile(path).substr(editor->RecordOffset(1), 1), "*");
}

}  // namespace
