// The table fixtures, read back by the engine: header, fields, records, deleted flags and file
// size, from a filler and record by record; records filled by field; where a record lies;
// failure on a folder that is not there.
#include "DbfTable.h"
#include "Exception.h"
#include "Files.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

using namespace testsupport;

const std::vector<TFieldSpec> kFields = {
    {"ID", 'N', 6}, {"LWTM", 'C', 20}, {"AMT", 'N', 8, 2}, {"DAY", 'D', 8}};

// Works from i alone, without state, so the separate runs for WriteTable and TableBytes give equal
// records. Of records 0 to 4 it marks only 2 as deleted.
void Fill(std::uint32_t i, TRecord& record) {
    record.SetDeleted(i % 3 == 2);
    record.SetRight(0, std::to_string(i + 1));
    record.Set(1, "\xBC\xF2\xD7\xAA" + std::to_string(i));  // 简转 and the number
    record.SetRight(2, "12.50");
    record.Set(3, "20261222");
}

class TableFixtures : public testing::Test {
protected:
    std::string File(const std::string& name) const { return folder_.File(name); }

    testsupport::TTempDir folder_;
};

TEST_F(TableFixtures, TheEngineReadsWhatWriteTableWrites) {
    const std::string path = File("t.dbf");
    const THeaderInfo info{.year = 2024, .month = 12, .day = 22, .languageDriver = 0x4D};
    WriteTable(path, kFields, 5, Fill, info);
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    // A header of 32 bytes, 32 a field and the 0x0D after them, records of 1 + 6 + 20 + 8 + 8
    // bytes, the end mark.
    EXPECT_EQ(std::filesystem::file_size(path), 161u + 5 * 43 + 1);
    EXPECT_EQ(TableFileSize(kFields, 5), 161u + 5 * 43 + 1);
    EXPECT_EQ(ReadFile(path), TableBytes(kFields, 5, Fill, info));

    auto table = TDbfTable::Open(path);
    EXPECT_EQ(table->Version(), 0x03);
    EXPECT_EQ(table->LanguageDriver(), 0x4D);
    EXPECT_EQ(table->RecordCount(), 5u);
    EXPECT_EQ(table->RecordLength(), 43);
    EXPECT_EQ(RecordLength(kFields), 43);
    ASSERT_EQ(table->Fields().size(), kFields.size());
    for (std::size_t f = 0; f < kFields.size(); ++f) {
        EXPECT_EQ(table->Fields()[f].name, kFields[f].name);
        EXPECT_EQ(table->Fields()[f].type, kFields[f].type);
        EXPECT_EQ(table->Fields()[f].width, kFields[f].width);
        EXPECT_EQ(table->Fields()[f].decimals, kFields[f].decimals);
    }
    for (std::uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::string_view record = table->Record(i);
        EXPECT_EQ(table->IsDeleted(i), i % 3 == 2);
        // FieldBytes keeps the blanks that pad a field, so a one-digit number in width 6 has five
        // before it. FieldText drops trailing blanks, as the 20 bytes of LWTM show.
        EXPECT_EQ(table->FieldBytes(record, 0), std::string(5, ' ') + std::to_string(i + 1));
        EXPECT_EQ(table->FieldText(record, 1), "\xBC\xF2\xD7\xAA" + std::to_string(i));
        EXPECT_EQ(table->FieldBytes(record, 2), "   12.50");
        EXPECT_EQ(table->FieldText(record, 3), "20261222");
    }
    const std::string bytes = ReadFile(path);
    // The header keeps the year counted from 1900: 2024 - 1900 = 124 = 0x7C, then month 12 = 0x0C
    // and day 22 = 0x16.
    EXPECT_EQ(bytes.substr(1, 3), "\x7C\x0C\x16");  // 2024-12-22
    EXPECT_EQ(bytes.back(), '\x1A');
}

// Records given one by one, padded or cut to the record length, the deleted one flagged;
// RecordRange finds each where the engine reads it.
TEST_F(TableFixtures, TheEngineReadsATableGivenRecordByRecord) {
    const std::vector<TFieldSpec> fields = {{"ID", 'N', 4}, {"LWTM", 'C', 10}};
    // The last two are raw records, flag byte first. In the longer one the leading blank is the
    // flag, "3   " the ID, and the next ten bytes, "three and ", fill LWTM; the rest is cut. " 4"
    // is padded, which leaves LWTM blank.
    const std::string bytes =
        TableBytes(fields,
                   {RecordBytes(fields, {"1", "one"}), RecordBytes(fields, {"2", "two"}, true),
                    " 3   three and more than fits", " 4"},
                   0x83, 0x7A);
    const std::string path = File("records.dbf");
    WriteFile(path, bytes);
    auto table = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);
    EXPECT_EQ(table->Version(), 0x83);
    EXPECT_EQ(table->LanguageDriver(), 0x7A);
    ASSERT_EQ(table->RecordCount(), 4u);
    const char* const lwtm[] = {"one", "two", "three and", ""};
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->FieldText(table->Record(i), 0), std::to_string(i + 1));
        EXPECT_EQ(table->FieldText(table->Record(i), 1), lwtm[i]);
        EXPECT_EQ(table->IsDeleted(i), i == 1);
        const TByteRange range = RecordRange(bytes, i);
        // The header takes 97 bytes and a record 1 + 4 + 10 = 15, so record 2 starts at 97 + 30 =
        // 127. The range includes the flag byte, as table->Record does.
        EXPECT_EQ(range.offset, 32u + 2 * 32 + 1 + i * 15);
        EXPECT_EQ(range.length, 15u);
        EXPECT_EQ(bytes.substr(range.offset, range.length), table->Record(i));
    }
    EXPECT_EQ(bytes.back(), '\x1A');
}

TEST_F(TableFixtures, SetPadsOrCutsToTheFieldWidth) {
    struct Case {
        bool right;
        std::string value, field;
    };
    const Case cases[] = {
        {false, "ab", "ab  "}, {false, "abcdef", "abcd"}, {false, "", "    "},
        {true, "12", "  12"},  {true, "123456", "1234"},  {true, "", "    "},
    };
    // B stands behind A so that a value spilling out of A would show as damage to its "zz".
    const std::vector<TFieldSpec> fields = {{"A", 'C', 4}, {"B", 'C', 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TRecord record(fields);
        record.Set(1, "zz");
        // SetRight changes only the side of the padding: a value too long loses its end either
        // way, so "123456" becomes "1234", not "3456".
        c.right ? record.SetRight(0, c.value) : record.Set(0, c.value);
        EXPECT_EQ(record.Bytes(), " " + c.field + "zz");
        record.SetDeleted(true);
        EXPECT_EQ(record.Bytes()[0], '*');
        record.Clear();
        EXPECT_EQ(record.Bytes(), std::string(7, ' '));
    }
}

TEST_F(TableFixtures, WriteTableNamesTheFileItCannotWrite) {
    const std::string path = File("missing/t.dbf");
    try {
        WriteTable(path, kFields, 1, Fill);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find(path), std::string::npos) << e.Message();
    }
}

TEST_F(TableFixtures, TheEngineReadsTheMemosThatMemoWriterWrites) {
    const std::vector<TFieldSpec> fields = {{"ID", 'N', 4}, {"NOTES", 'M', 10}};
    const std::vector<std::string> texts = {"\xB1\xB8\xD7\xA2", "", std::string(509, 'x'),
                                            std::string(1500, 'y'), "z"};
    MemoWriter memos(File("m.dbt"));
    // Add runs while the table is being written and returns the block where the text starts, which
    // goes into the M field as a right-aligned number.
    WriteTable(
        File("m.dbf"), fields, static_cast<std::uint32_t>(texts.size()),
        [&](std::uint32_t i, TRecord& record) { record.SetRight(1, std::to_string(memos.Add(texts[i]))); },
        {.version = 0x83});
    EXPECT_FALSE(std::filesystem::exists(File("m.dbt"))) << "in its place only once finished";
    // Finish has to come before the table's memos are read: until then there is no m.dbt to read
    // them from.
    memos.Finish();
    // 1 block, none, 1 (509 bytes and the two end marks fill it), 3, 1.
    EXPECT_EQ(std::filesystem::file_size(File("m.dbt")), MemoFileSize(6));
    auto table = TDbfTable::Open(File("m.dbf"));
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->FieldText(table->Record(i), 1), texts[i]);
    }
    // Block 0 is the header, so the texts that take space start at blocks 1, 2, 3 and 6: 1500
    // bytes and two end marks need three blocks of 512, 3 to 5.
    EXPECT_EQ(table->FieldBytes(table->Record(4), 1), "         6");
    // The number is stored low byte first: the last text lies in block 6, so 7 is free. The
    // explicit length 4 keeps the zero bytes, at which a plain C string would end.
    EXPECT_EQ(ReadFile(File("m.dbt")).substr(0, 4), std::string("\x07\0\0\0", 4)) << "the next free block";
}

// The rows count lead bytes from 0xB0: 40 of them end at 0xD7 and 72 at 0xF7. Two generators with
// equal seeds must give equal text, so a generated table can be repeated.
TEST(AppendHanzi, GivesCodePairsOfTheRowsAskedForTheSameForASeed) {
    for (const int rows : {40, 72}) {
        std::mt19937 first(7), second(7);
        AnsiString a = "No.1 ", b = "No.1 ";
        AppendHanzi(a, first, 500, rows);
        AppendHanzi(b, second, 500, rows);
        EXPECT_EQ(a, b);
        ASSERT_EQ(a.size(), 5u + 1000u);
        unsigned char highestLead = 0;
        // Skips the five bytes of the prefix. The size check above guarantees that the last pair
        // has its trail byte.
        for (std::size_t i = 5; i < a.size(); i += 2) {
            const auto lead = static_cast<unsigned char>(a[i]), trail = static_cast<unsigned char>(a[i + 1]);
            ASSERT_GE(lead, 0xB0);
            ASSERT_LT(lead, 0xB0 + rows);
            ASSERT_GE(trail, 0xA1);
            ASSERT_LE(trail, 0xFE);
            highestLead = std::max(highestLead, lead);
        }
        EXPECT_EQ(highestLead, 0xB0 + rows - 1);  // 500 draws reach the last row
    }
}

}  // namespace
