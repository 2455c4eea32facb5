// Reading and writing tables built from bytes: header and fields, records on demand in
// both directions, deleted records, crash-tolerant shapes, writes and memo files.
#include "DbfTable.h"
#include "EngineErrors.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>

using namespace enginetest;

namespace {

// Builds whole table and memo files as byte strings, opens them through TDbfTable and compares
// what comes back with values known in advance. In memory, the table takes ownership of a
// TMemoryFile, and a test that writes keeps a raw pointer to it so that it can inspect the bytes
// or open them a second time. The tests about damage on disk, Refresh and missing files work in a
// temporary folder and go through the form of Open that takes a path. Each test makes its own
// tables, so they can run in any order.
const std::vector<TFieldLayout> kFields = {{"NAME", 'C', 10}, {"LWTM", 'C', 20}, {"AMT", 'N', 8, 2}};

// The raw pointer goes out through keep before the move gives the file to the table, so it is good
// only while that table lives. Tests that look at written bytes must therefore keep the table in
// scope.
std::unique_ptr<TDbfTable> FromBytes(const std::string& bytes, TMemoryFile** keep = nullptr,
                                     std::unique_ptr<TFileAccess> memo = nullptr) {
    auto file = std::make_unique<TMemoryFile>("paper.dbf", bytes, true);
    if (keep != nullptr) *keep = file.get();
    return TDbfTable::Open(std::move(file), std::move(memo));
}

TEST(DbfTable, ReadsHeaderFieldsAndRecordsAsStored) {
    const std::string gb = "\xD6\xD0\xCE\xC4\xD7\xD6";  // GB2312 bytes, delivered untranslated
    auto table = FromBytes(TableBytes(
        kFields,
        {RecordBytes(kFields, {"one", gb, "    1.50"}), RecordBytes(kFields, {"two", "x", ""}, true),
         RecordBytes(kFields, {"three", "", "   -2.00"})},
        0x03, 0x4D));
    EXPECT_EQ(table->Version(), 0x03);
    EXPECT_EQ(table->LanguageDriver(), 0x4D);
    EXPECT_EQ(table->RecordCount(), 3u);
    // One deletion flag byte comes before the fields: 1 + 10 + 20 + 8 = 39.
    EXPECT_EQ(table->RecordLength(), 39);
    ASSERT_EQ(table->Fields().size(), 3u);
    EXPECT_EQ(table->Fields()[1].name, "LWTM");
    // Offsets count from the deletion flag, so NAME takes bytes 1 to 10 and LWTM starts at 11.
    EXPECT_EQ(table->Fields()[1].offset, 11u);
    EXPECT_EQ(table->Fields()[2].decimals, 2);
    // The lookup ignores case but wants the whole name: a prefix such as LWT finds nothing and
    // gives -1.
    EXPECT_EQ(table->FieldIndex("lwtm"), 1);
    EXPECT_EQ(table->FieldIndex("LWT"), -1);

    EXPECT_EQ(table->FieldText(table->Record(0), 1), gb);
    // The stored value is right-aligned in 8 bytes, and its leading blanks are dropped on reading.
    EXPECT_EQ(table->FieldText(table->Record(0), 2), "1.50");
    EXPECT_TRUE(table->IsDeleted(1));
    // Both searches begin with the record they are given, so a live record finds itself. Record 1
    // is deleted, so from there NextLive moves on to 2 and PriorLive back to 0.
    EXPECT_EQ(table->NextLive(0), 0);
    EXPECT_EQ(table->NextLive(1), 2);
    EXPECT_EQ(table->NextLive(3), TDbfTable::kNoRecord);
    EXPECT_EQ(table->PriorLive(1), 0);
    EXPECT_EQ(table->PriorLive(-1), TDbfTable::kNoRecord);
    // A start past the end falls back to the last record, while a start before the first, or
    // NextLive at the record count, gives kNoRecord.
    EXPECT_EQ(table->PriorLive(99), 2);
    EXPECT_EQ(table->CountLive(), 2u);
}

TEST(DbfTable, ReadsAnyRecordInAnyOrderAcrossReadWindows) {
    const std::vector<TFieldLayout> fields = {{"ID", 'N', 7}, {"LWTM", 'C', 250}};
    std::vector<std::string> records;
    // Length and letter both change with i, so a record read from a wrong offset would not compare
    // equal. Every seventh record, starting with 3, is marked deleted.
    for (int i = 0; i < 2000; ++i)
        records.push_back(
            RecordBytes(fields, {std::to_string(i), std::string(i % 250, 'a' + i % 26)}, i % 7 == 3));
    auto table = FromBytes(TableBytes(fields, records));
    // A fixed seed repeats the same shuffle on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::vector<std::uint32_t> order(2000);
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<std::uint32_t> backwards(order.rbegin(), order.rend());
    std::vector<std::uint32_t> shuffled = order;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    // One table serves all three orders, so whatever it has buffered from one pass must not spoil
    // the next. The comparison takes the whole 258 bytes (1 + 7 + 250), deletion flag included.
    for (const auto* sequence : {&order, &backwards, &shuffled})
        for (std::uint32_t i : *sequence) ASSERT_EQ(table->Record(i), records[i]) << "record " << i;
    // 1999 leaves remainder 4 when divided by 7 and so is live; record 3 leaves 3, is deleted, and
    // the search goes on to 4.
    EXPECT_EQ(table->PriorLive(1999), 1999);
    EXPECT_EQ(table->NextLive(3), 4);
}

TEST(DbfTable, OpensAFileLongerThanItsHeaderSaysOrWithoutEndMark) {
    std::string bytes = TableBytes(kFields, {RecordBytes(kFields, {"a"}), RecordBytes(kFields, {"b"})});
    // The last byte of a built table is its end mark, so this drops the mark and leaves both
    // records whole.
    std::string noMark = bytes.substr(0, bytes.size() - 1);
    std::string extra = bytes + RecordBytes(kFields, {"half"}).substr(0, 17);  // an append cut short
    // The header's count decides in both cases: 2 records, whether the end mark is gone or 17
    // bytes of a 39-byte record trail behind it.
    for (const std::string& b : {noMark, extra}) {
        auto table = FromBytes(b);
        EXPECT_EQ(table->RecordCount(), 2u);
        EXPECT_EQ(table->FieldText(table->Record(1), 0), "b");
    }
}

TEST(DbfTable, EditAppendAndDeleteLandInTheBytesInOrder) {
    TMemoryFile* file = nullptr;
    // The extra bytes stand after the end mark, at 169 to 172. The appended record starts at 129 +
    // 39 = 168, over the old mark, and must cover them too.
    auto table =
        FromBytes(TableBytes(kFields, {RecordBytes(kFields, {"a", "x", "1"})}, 0x03, 0x4D) + "junk", &file);

    // LoadRecord gives a copy to edit; SetFieldText changes only that copy, and the file sees
    // nothing until WriteRecord.
    TDbfRecord edit = table->LoadRecord(0);
    table->SetFieldText(edit, 1, "\xBC\xF2\xCC\xE5");
    table->SetFieldText(edit, 2, "42");
    table->WriteRecord(0, edit);

    TDbfRecord added = table->NewRecord();
    table->SetFieldText(added, 0, "new");
    // AppendRecord returns the zero-based number of the new record.
    EXPECT_EQ(table->AppendRecord(added), 1u);
    EXPECT_EQ(table->RecordCount(), 2u);
    // Deleting only sets the flag: the record keeps its place and stays in RecordCount, as the
    // reopened table shows below.
    table->DeleteRecord(0);

    const std::string& bytes = file->Bytes();
    // Header, three descriptors and their terminator make 129 bytes; two records of 39 bring the
    // end to 207.
    const std::size_t end = 32 + 3 * 32 + 1 + 2 * 39;
    EXPECT_EQ(bytes[end], '\x1A') << "the end-of-file mark follows the new record";
    EXPECT_EQ(bytes[29], '\x4D') << "the language driver byte is kept";
    // The record count starts at byte 4, low byte first, so this byte alone shows a count of 2.
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 2);

    // A second table built from the written bytes shows that the edits reached the file and are
    // not just remembered by the first one.
    auto again = FromBytes(bytes);
    EXPECT_EQ(again->RecordCount(), 2u);
    EXPECT_TRUE(again->IsDeleted(0));
    EXPECT_EQ(again->FieldText(again->Record(0), 1), "\xBC\xF2\xCC\xE5");
    // AMT has two decimals, so "42" was stored as "42.00".
    EXPECT_EQ(again->FieldText(again->Record(0), 2), "42.00");
    EXPECT_EQ(again->FieldText(again->Record(1), 0), "new");
    EXPECT_EQ(again->NextLive(0), 1);
}

TEST(DbfTable, ARefusedValueLeavesTheRecordUnchanged) {
    auto table = FromBytes(TableBytes(kFields, {RecordBytes(kFields, {"a", "x", "1"})}));
    TDbfRecord edit = table->LoadRecord(0);
    const std::string before = edit.bytes;
    // The text is 11 bytes and NAME holds 10: a value that is too long is refused, not cut.
    EXPECT_THROW(table->SetFieldText(edit, 0, "elevenbytes"), Exception);
    EXPECT_THROW(table->SetFieldText(edit, 2, "abc"), Exception);
    // A value must be checked before any of its bytes go into the record, or a caller who catches
    // the error would go on to write a half-changed one.
    EXPECT_EQ(edit.bytes, before);
}

TEST(DbfTable, MemosWriteAndReadBackInEachMemoFormat) {
    const std::vector<TFieldLayout> fields = {{"NAME", 'C', 4}, {"NOTES", 'M', 10}};
    // The version byte in the table header selects the memo format, so version and kind must be
    // changed together.
    struct Case {
        std::uint8_t version;
        TMemoFile::TKind kind;
        std::uint32_t blockSize;
    } cases[] = {{0x83, TMemoFile::TKind::DBase3, 512},
                 {0x8B, TMemoFile::TKind::DBase4, 1024},
                 {0xF5, TMemoFile::TKind::FoxPro, 64}};
    // At 3004 bytes the text needs more than one block in all three formats, and its last four
    // bytes show that non-ASCII text comes back unaltered.
    const std::string longText = std::string(3000, 'm') + "\xB1\xB8\xD7\xA2";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        auto memoFile = std::make_unique<TMemoryFile>("paper.memo", MemoHeader(c.kind, c.blockSize), true);
        TMemoryFile* memo = memoFile.get();
        TMemoryFile* file = nullptr;
        auto table = FromBytes(TableBytes(fields, {}, c.version), &file, std::move(memoFile));
        ASSERT_EQ(table->Memo()->BlockSize(), c.blockSize);
        TDbfRecord r = table->NewRecord();
        table->SetFieldText(r, 1, longText);
        // The text waits in the TDbfRecord until the record is written or appended; FieldText has
        // to look there first, as the record's bytes do not yet point at a block.
        EXPECT_EQ(table->FieldText(r, 1), longText) << "a pending memo reads back before it is written";
        table->AppendRecord(r);
        TDbfRecord second = table->NewRecord();
        table->SetFieldText(second, 1, "short");
        table->AppendRecord(second);
        TDbfRecord blank = table->LoadRecord(0);
        table->SetFieldText(blank, 0, "abc");
        table->WriteRecord(0, blank);  // memo untouched: its pointer stays

        // The memo file is reopened from its bytes as well, so the pointers in the records must
        // match where the blocks really are.
        auto again =
            FromBytes(file->Bytes(), nullptr, std::make_unique<TMemoryFile>("m", memo->Bytes(), false));
        EXPECT_EQ(again->FieldText(again->Record(0), 1), longText);
        EXPECT_EQ(again->FieldText(again->Record(1), 1), "short");
        // The memo file must end on a block boundary, because a pointer counts whole blocks: a
        // memo added after a ragged end could not be addressed.
        EXPECT_EQ(memo->Bytes().size() % c.blockSize, 0u);
    }
}

TEST(DbfTable, ReadsADBaseIVMemoBlock) {
    // dBASE IV blocks open with FF FF 08 00 and the length including those 8 bytes.
    std::string memo = MemoHeader(TMemoFile::TKind::DBase4, 512);
    // The length is little-endian: 0x0F = 15 = 8 header bytes + 7 of text. The explicit 8 keeps
    // the zero bytes in the string, and the text is split because "abc" would otherwise be read as
    // more digits of the hex escape.
    memo += std::string("\xFF\xFF\x08\x00\x0F\x00\x00\x00", 8) +
            "\xB1\xB8\xD7\xA2"
            "abc";
    // Fills block 1 to its full 512 bytes. The zeros after the text must not show up in the value,
    // since the length ends it.
    memo.resize(1024, '\0');
    auto table = FromBytes(TableBytes({{"NOTES", 'M', 10}}, {"          1"}, 0x8B), nullptr,
                           std::make_unique<TMemoryFile>("paper.dbt", memo, false));
    EXPECT_EQ(table->FieldText(table->Record(0), 0),
              "\xB1\xB8\xD7\xA2"
              "abc");
}

TEST(DbfTable, ANewMemoGoesAtTheEndWhateverTheNextFreePointerSays) {
    // A pointer far past the end (a damaged header) must not make a huge sparse file; one
    // left behind (a writer killed before updating it) must not overwrite the data after it.
    const std::vector<TFieldLayout> fields = {{"NOTES", 'M', 10}};
    // With 512-byte blocks the first value would put the memo about 1 TiB into the file; the
    // second points at block 1, which is in use.
    for (std::uint32_t next : {0x7FFFFFF0u, 1u}) {
        std::string header = MemoHeader(TMemoFile::TKind::DBase3, 512);
        // The next free block is stored in the first four bytes of the header, low byte first.
        for (int k = 0; k < 4; ++k) header[k] = static_cast<char>(next >> (8 * k));
        const std::string existing = header + std::string(512, 'e');
        auto memoFile = std::make_unique<TMemoryFile>("paper.dbt", existing, true);
        TMemoryFile* memo = memoFile.get();
        auto table = FromBytes(TableBytes(fields, {}, 0x83), nullptr, std::move(memoFile));
        TDbfRecord r = table->NewRecord();
        table->SetFieldText(r, 0, "new memo");
        table->AppendRecord(r);
        // Header and block 1 fill 1024 bytes, so the new memo becomes block 2 and the file ends at
        // 1536.
        EXPECT_EQ(memo->Bytes().size(), 3u * 512);
        EXPECT_EQ(memo->Bytes().substr(512, 512), std::string(512, 'e'));
        EXPECT_EQ(table->FieldText(table->Record(0), 0), "new memo");
    }
}

TEST(DbfTable, ABadMemoPointerIsAClearErrorNamingFieldAndBlock) {
    const std::vector<TFieldLayout> fields = {{"NOTES", 'M', 10}};
    // Each pointer is 10 characters wide, as the field is, and its last character tells the three
    // cases apart further down.
    for (const std::string& pointer :
         {std::string("        99"), std::string("      12x4"), std::string("         0")}) {
        auto table = FromBytes(
            TableBytes(fields, {" " + pointer}, 0x83), nullptr,
            std::make_unique<TMemoryFile>("paper.dbt", MemoHeader(TMemoFile::TKind::DBase3, 512), false));
        // Block 0 is the memo file's own header, so a pointer to it reads as an empty memo and
        // raises no error.
        if (pointer.back() == '0') {
            EXPECT_EQ(table->FieldText(table->Record(0), 0), "") << "block 0 is no memo";
            continue;
        }
        try {
            table->FieldText(table->Record(0), 0);
            ADD_FAILURE() << "accepted pointer " << pointer;
        } catch (const Exception& e) {
            // The message names the file at fault: the memo file when a well-formed number points
            // past its end, the table when the pointer itself is not a number.
            const std::string expected =
                pointer.back() == '9' ? "paper.dbt: memo of field NOTES at block 99 is past the end of the "
                                        "memo file (512 bytes)."
                                      : "paper.dbf: field NOTES holds a bad memo pointer '      12x4'.";
            EXPECT_EQ(e.Message(), expected);
        }
    }
}

TEST(DbfTable, VisualFoxProIsReadOnlyAndOtherTypesShow) {
    // The record has a length of 8 given explicitly (flag, four-byte integer, three characters),
    // as the integer's zero bytes would otherwise end the string.
    std::string bytes = TableBytes({{"N", 'I', 4}, {"C", 'C', 3}},
                                   {std::string(" \x05\x00\x00\x00"
                                                "abc",
                                                8)},
                                   0x30);
    // Visual FoxPro keeps a 263-byte back-link after the field list.
    const std::size_t headerLength = 32 + 64 + 1 + 263;
    // The back-link moves the records, so the header length in bytes 8 and 9 has to follow: 360 =
    // 0x168, stored as 68 01. Left at 97, it would have the table read the back-link as records.
    bytes.insert(32 + 64 + 1, std::string(263, '\0'));
    bytes[8] = static_cast<char>(headerLength & 0xFF);
    bytes[9] = static_cast<char>(headerLength >> 8);
    auto table = FromBytes(bytes);
    // The file itself was opened like those of the writing tests; the version byte 0x30 is what
    // makes the table read-only.
    EXPECT_TRUE(table->ReadOnly());
    EXPECT_EQ(table->FieldText(table->Record(0), 0), "5");
    EXPECT_EQ(table->FieldText(table->Record(0), 1), "abc");
    EXPECT_THROW(table->AppendRecord(table->NewRecord()), Exception);
}

// Visual FoxPro's field flags (byte 18 of a descriptor) tell the fields whose bytes no code page
// applies to; a blob (W) points into the memo file like a memo.
TEST(DbfTable, VisualFoxProFlagsTellTheBinaryFields) {
    const std::vector<TFieldLayout> layout = {{"TEXT", 'C', 4},      {"RAW", 'C', 4},  {"NULLABLE", 'C', 4},
                                              {"NOTES", 'M', 4},     {"BLOB", 'W', 4}, {"VB", 'Q', 4},
                                              {"_NullFlags", '0', 1}};
    // Only bit 0x04 marks binary content: 0x02 on NULLABLE leaves it text, and 0x05 on _NullFlags
    // includes the bit. VB carries no flag and is binary by its type Q.
    const std::uint8_t flags[] = {0x00, 0x04, 0x02, 0x04, 0x04, 0x00, 0x05};
    const bool binary[] = {false, true, false, true, true, true, true};
    // The record is nothing but blanks: one flag byte, six fields of 4 and one of 1, 26 bytes in
    // all.
    std::string bytes = TableBytes(layout, {std::string(1 + 6 * 4 + 1, ' ')}, 0x30);
    for (std::size_t i = 0; i < layout.size(); ++i) bytes[32 + 32 * i + 18] = static_cast<char>(flags[i]);
    // Seven descriptors end at 32 + 224 + 1 = 257, and the back-link takes the header to 520 =
    // 0x208.
    const std::size_t fieldsEnd = 32 + 32 * layout.size() + 1, headerLength = fieldsEnd + 263;
    bytes.insert(fieldsEnd, std::string(263, '\0'));
    bytes[8] = static_cast<char>(headerLength & 0xFF);
    bytes[9] = static_cast<char>(headerLength >> 8);
    auto table = TDbfTable::Open(
        std::make_unique<TMemoryFile>("v.dbf", bytes, false),
        std::make_unique<TMemoryFile>("v.fpt", MemoHeader(TMemoFile::TKind::FoxPro, 64), false));
    for (std::size_t i = 0; i < layout.size(); ++i) {
        EXPECT_EQ(table->Fields()[i].flags, flags[i]) << layout[i].name;
        EXPECT_EQ(table->Fields()[i].Binary(), binary[i]) << layout[i].name;
    }
    EXPECT_TRUE(table->Fields()[4].IsMemo());
    // The four blanks are read as one binary number, not as an empty text pointer; in a
    // 10-character memo field blanks mean no memo.
    EXPECT_EQ(table->MemoBlock(table->Record(0), 4), 0x20202020u) << "a 4-byte binary pointer";
    // Outside Visual FoxPro the byte is no flag: no field is binary.
    bytes[0] = static_cast<char>(0xF5);
    // Byte 11 of a descriptor is the field type.
    bytes[32 + 32 * 4 + 11] = 'C';  // no W nor Q there
    bytes[32 + 32 * 5 + 11] = 'C';
    bytes[32 + 32 * 6 + 11] = 'C';
    table = TDbfTable::Open(
        std::make_unique<TMemoryFile>("f.dbf", bytes, false),
        std::make_unique<TMemoryFile>("f.fpt", MemoHeader(TMemoFile::TKind::FoxPro, 64), false));
    for (const TDbfField& f : table->Fields()) EXPECT_FALSE(f.Binary()) << f.name;
}

// Damaged or foreign files on disk: each refused with a message naming the file and the
// fault, and left byte for byte as it was.
TEST(DbfTable, DamagedFilesAreRefusedClearlyAndNeverWritten) {
    const std::vector<TFieldLayout> fields = {{"ID", 'N', 4}, {"LWTM", 'C', 250}};
    // The cases count on these sizes: header 32 + 2 * 32 + 1 = 97, records of 1 + 4 + 250 = 255,
    // and with the end mark 97 + 510 + 1 = 608 bytes.
    const std::string good =
        TableBytes(fields, {RecordBytes(fields, {"1", "a"}), RecordBytes(fields, {"2", "b"})});
    // Overwrites bytes in a fresh copy without changing the length, so each case has just the one
    // fault. Patches containing zero bytes must be passed with an explicit length.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return b;
    };
    // The numbers follow from the layout. Cut to 452 bytes, the file has room for (452 - 97) / 255
    // = 1 whole record. A count of 2147483647 needs 97 + 2147483647 * 255 = 547608330082 bytes,
    // more than 32 bits can hold, so the check has to calculate in 64. The end mark is not part of
    // what is needed: 607, not 608.
    struct Case {
        std::string what, bytes, message;
    } cases[] = {
        {"empty", "", "the file is 0 bytes, too short for a table header (32 bytes)."},
        {"cut in the header", good.substr(0, 40), "header length 97 is past the end of the file (40 bytes)."},
        {"cut in the records", good.substr(0, 97 + 255 + 100),
         "the header counts 2 records, but the file holds only 1 (it is 452 bytes, 607 needed)."},
        {"foreign", "PK\x03\x04" + good.substr(4), "not a dBASE table (version byte 0x50)."},
        {"record length too short", patched(10, std::string("\xFA\x00", 2)),
         "field 2 LWTM ends at byte 255, past the record length 250."},
        {"record length too long", patched(10, std::string("\x04\x01", 2)),
         "the fields fill 255 bytes of a record, but the record length is 260."},
        {"header length too short", patched(8, std::string("\x50\x00", 2)),
         "field 2 runs past the header length 80."},
        {"no end of fields", patched(96, "X"), "field 3 runs past the header length 97."},
        {"count too big", patched(4, std::string("\xFF\xFF\xFF\x7F", 4)),
         "the header counts 2147483647 records, but the file holds only 2 (it is 608 bytes, 547608330082 "
         "needed)."},
        {"unknown type", patched(32 + 11, std::string(1, '\0')), "field 1 ID has the unknown type 0x00."},
        {"zero width", patched(32 + 16, std::string(1, '\0')), "field 1 ID has width 0."},
        {"nameless field", patched(32, std::string(11, '\0')), "field 1 has no name."},
    };
    TTempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("paper.dbf");
        WriteFile(path, c.bytes);
        try {
            TDbfTable::Open(path);
            ADD_FAILURE() << "opened";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), path + ": " + c.message);
        }
        // Read back after the failed open, so a table that repaired or touched the header before
        // refusing would be caught.
        EXPECT_EQ(ReadFile(path), c.bytes) << "the file was changed";
    }
}

TEST(DbfTable, RefreshSeesRecordsAnotherOpenAppendedAndKeepsTheFields) {
    TTempDir dir;
    const std::string path = dir.File("paper.dbf");
    WriteFile(path, TableBytes(kFields, {RecordBytes(kFields, {"a"})}));
    auto reader = TDbfTable::Open(path);
    auto writer = TDbfTable::Open(path);
    // Code may hold on to a TDbfField pointer across Refresh, so the field list must stay where it
    // is; the last check compares this address.
    const TDbfField* lwtm = &reader->Fields()[1];
    (void)reader->Record(0);
    TDbfRecord r = writer->NewRecord();
    writer->SetFieldText(r, 0, "b");
    writer->AppendRecord(r);
    // An append through another open does not show by itself; RecordCount changes here only with
    // Refresh.
    EXPECT_EQ(reader->RecordCount(), 1u) << "the count is the one last read";
    reader->Refresh();
    ASSERT_EQ(reader->RecordCount(), 2u);
    EXPECT_EQ(reader->FieldText(reader->Record(1), 0), "b");
    EXPECT_EQ(&reader->Fields()[1], lwtm);
}

// A file cut below its header length while open: the message counts what it holds.
TEST(DbfTable, ATableCutBelowItsHeaderWhileOpenSaysWhatItHolds) {
    TTempDir dir;
    const std::string path = dir.File("paper.dbf");
    const std::string bytes = TableBytes(kFields, {RecordBytes(kFields, {"a"})});
    WriteFile(path, bytes);
    auto table = TDbfTable::Open(path);
    // The file now ends inside the header. The space for records would be 100 - 129, which must
    // count as 0 records and not wrap round to a huge number.
    WriteFile(path, bytes.substr(0, 100));  // the header is 129 bytes
    try {
        table->Refresh();
        ADD_FAILURE() << "refreshed a table cut short";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), path +
                                   ": the header counts 1 records, but the file holds only 0 (it is 100 "
                                   "bytes, 168 needed).");
    }
    // A failed Refresh must leave the table as it was, with the count it had before.
    EXPECT_EQ(table->RecordCount(), 1u) << "the old count stays";
}

// One memo may hold 16 MiB: past that, reading says so instead of taking the file's memory;
// whether a memo is empty is told from its first bytes.
TEST(DbfTable, AMemoPastTheBoundIsRefusedAndEmptinessNeedsNoRead) {
    const std::vector<TFieldLayout> fields = {{"NOTES", 'M', 10}};
    constexpr std::uint64_t kBound = TMemoFile::kMaxMemoBytes;
    // dBASE III: block 1 runs on without its end mark; block 3 (after "ab" and its marks) is empty.
    std::string dbase3 = MemoHeader(TMemoFile::TKind::DBase3, 512) + std::string("ab\x1A\x1A", 4);
    // The fill ends block 1 at byte 1024. The next 512 marks are block 2, which is empty because
    // it starts with one, and block 3 starts at 1536 with ten bytes more than the bound.
    dbase3.resize(1024, '\x1A');
    dbase3 += std::string(512, '\x1A') + std::string(kBound + 10, 'x');
    // FoxPro, blocks of 64: block 8 claims more than the bound, block 9 holds an empty text.
    std::string fox = MemoHeader(TMemoFile::TKind::FoxPro, 64);
    // FoxPro stores type and length high byte first: 01 00 00 10 is 16777232, the bound plus 16.
    // Only 56 bytes follow, yet the claim itself is what gets reported, so the length is checked
    // against the bound before the file's size.
    fox += std::string("\x00\x00\x00\x01\x01\x00\x00\x10", 8) + std::string(56, '\0');  // 16 MiB + 16
    fox += std::string("\x00\x00\x00\x01\x00\x00\x00\x00", 8) + std::string(56, '\0');
    struct Case {
        std::uint8_t version;
        const std::string* memo;
        const char* pointer;
        bool empty;
        std::string message;
    } cases[] = {
        {0x83, &dbase3, "         3", false,
         "paper.dbt: memo of field NOTES at block 3 runs on past 16777216 bytes, the most a memo may hold, "
         "without its end mark (0x1A)."},
        {0x83, &dbase3, "         2", true, ""},
        {0x83, &dbase3, "         1", false, "ab"},
        {0xF5, &fox, "         8", false,
         "paper.dbt: memo of field NOTES at block 8 claims 16777232 bytes, more than the 16777216 a memo may "
         "hold."},
        {0xF5, &fox, "         9", true, ""},
        {0xF5, &fox, "        99", false,
         "paper.dbt: memo of field NOTES at block 99 is past the end of the memo file (640 bytes)."},
        {0xF5, &fox, "          ", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("pointer ") + c.pointer);
        auto table = FromBytes(TableBytes(fields, {std::string(" ") + c.pointer}, c.version), nullptr,
                               std::make_unique<TMemoryFile>("paper.dbt", *c.memo, false));
        // This stands outside the try: emptiness must be answered without an exception even for a
        // pointer past the end or an oversized memo, and both count as not empty.
        EXPECT_EQ(table->MemoIsEmpty(table->Record(0), 0), c.empty);
        std::string text;
        try {
            text = table->FieldText(table->Record(0), 0);
        } catch (const Exception& e) {
            text = e.Message();
        }
        // text holds either the value or the error message, so one column of the table serves both
        // outcomes.
        EXPECT_EQ(text, c.message);
    }
}

TEST(DbfTable, TellsAMissingFileOrMemoFileFromADamagedOne) {
    TTempDir dir;
    // A missing file has its own exception type, so a caller can tell it from a damaged one; an
    // empty path counts as missing.
    EXPECT_THROW(TDbfTable::Open(dir.File("none.dbf")), EFileNotFound);
    EXPECT_THROW(TDbfTable::Open(""), EFileNotFound);
    ::mkdir(dir.File("folder.dbf").c_str(), 0755);
    try {
        TDbfTable::Open(dir.File("folder.dbf"));
        ADD_FAILURE() << "opened a folder";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), dir.File("folder.dbf") + ": is a folder, not a file.");
    }
    const std::vector<TFieldLayout> fields = {{"NOTES", 'M', 10}};
    // Version 0x83 and the M field call for a memo file, so the table is refused even though it
    // has no records.
    WriteFile(dir.File("memo.dbf"), TableBytes(fields, {}, 0x83));
    try {
        TDbfTable::Open(dir.File("memo.dbf"));
        ADD_FAILURE() << "opened without its memo file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), dir.File("memo.dbf") + ": memo file memo.dbt not found beside it.");
    }
    // The same table now opens, although its memo file's name is in capitals and its own is not.
    WriteFile(dir.File("MEMO.DBT"), MemoHeader(TMemoFile::TKind::DBase3, 512));
    EXPECT_NO_THROW(TDbfTable::Open(dir.File("memo.dbf"))) << "the memo file is found whatever its case";
}

}  // namespace
