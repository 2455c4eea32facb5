// Our reader against tables written by an independent library (Debian's python3-dbf), and
// tables that we write read back by python3-dbfread and by shapelib's dbfdump.
#include "DbfTable.h"
#include "Process.h"
#include "Python.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Text in code page 936 (GB2312) as python-dbf stores it, and the same bytes here.
const std::string kZhongWenZi = "\xD6\xD0\xCE\xC4\xD7\xD6";  // 中文字
const std::string kJianTi = "\xBC\xF2\xCC\xE5";              // 简体
const std::string kBeiZhu = "\xB1\xB8\xD7\xA2";              // 备注

// Writes three records (the second deleted) in each kind of table python-dbf makes.
const char* const kMakeFixtures = R"(
import dbf, sys, testsupport
for kind in ('db3', 'fp', 'vfp'):
    testsupport.make_table(sys.argv[1] + '/' + kind + '.dbf',
                           'NAME C(20); LWTM C(60); AMT N(8,2); OK L; DAY D; NOTES M',
                           [('abc', '中文字', 12.5, True, dbf.Date(2024, 1, 31), '备注 memo 中文字'),
                            ('gone', 'x', 1, False, None, 'deleted'),
                            ('last', '简体', -3.25, None, dbf.Date(1999, 12, 1), 'm' * 700)],
                           dbf_type=kind, codepage='cp936', deleted=[1])
)";

// Google Test builds a new fixture object for each test, so each test gets its own directory and
// freshly made tables, and the edits in one test cannot reach the other.
class PythonInterop : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp, so the script below is not run, and the test body is then
        // left out as well.
        if (!PythonHas("dbf") || !PythonHas("dbfread"))
            GTEST_SKIP() << "python3-dbf and python3-dbfread are needed (tools/install-deps installs them)";
        // The directory reaches the script as sys.argv[1], where it creates db3.dbf, fp.dbf and
        // vfp.dbf, the names the tests open.
        RunPython(kMakeFixtures, {dir.Path()});
    }
    TTempDir dir;
};

TEST_F(PythonInterop, ReadsDBaseIIIFoxProAndVisualFoxProTablesWithMemos) {
    for (const char* kind : {"db3", "fp", "vfp"}) {
        SCOPED_TRACE(kind);
        auto table = TDbfTable::Open(dir.File(std::string(kind) + ".dbf"));
        // No mode is asked for here, yet the vfp table must come up read-only, which is why the
        // writing test below loops over db3 and fp only.
        EXPECT_EQ(table->ReadOnly(), std::string(kind) == "vfp");
        EXPECT_EQ(table->LanguageDriver(), 0x4D) << "python-dbf's byte for code page 936";
        ASSERT_EQ(table->RecordCount(), 3u);
        const int name = table->FieldIndex("NAME"), lwtm = table->FieldIndex("LWTM"),
                  amt = table->FieldIndex("AMT"), ok = table->FieldIndex("OK"),
                  day = table->FieldIndex("DAY"), notes = table->FieldIndex("NOTES");
        // The smallest of the six indexes is negative if even one field was not found, and the
        // test stops before such an index is used to read.
        ASSERT_GE(std::min({name, lwtm, amt, ok, day, notes}), 0);
        // The search includes the record it starts from: record 0 is live and is returned itself,
        // while starting at the deleted record 1 moves on to 2.
        EXPECT_EQ(table->NextLive(0), 0);
        EXPECT_EQ(table->NextLive(1), 2) << "the deleted second record is skipped";
        EXPECT_EQ(table->FieldText(table->Record(0), name), "abc");
        EXPECT_EQ(table->FieldText(table->Record(0), lwtm), kZhongWenZi);
        // The text keeps the two decimals of N(8,2), so 12.5 comes back as 12.50.
        EXPECT_EQ(table->FieldText(table->Record(0), amt), "12.50");
        EXPECT_EQ(table->FieldText(table->Record(0), ok), "T");
        EXPECT_EQ(table->FieldText(table->Record(0), day), "20240131");
        EXPECT_EQ(table->FieldText(table->Record(0), notes), kBeiZhu + " memo " + kZhongWenZi);
        // Deletion only marks a record: read by number, it still gives its fields and its memo.
        EXPECT_EQ(table->FieldText(table->Record(1), notes), "deleted");
        EXPECT_EQ(table->FieldText(table->Record(2), lwtm), kJianTi);
        EXPECT_EQ(table->FieldText(table->Record(2), ok), "");
        // At 700 bytes this memo does not fit in one 512-byte dBase III block, so the read has to
        // carry on into the next.
        EXPECT_EQ(table->FieldText(table->Record(2), notes), std::string(700, 'm'));
    }
}

TEST_F(PythonInterop, WhatWeWriteReadsBackInDbfreadAndDbfdump) {
    for (const char* kind : {"db3", "fp"}) {
        SCOPED_TRACE(kind);
        const std::string path = dir.File(std::string(kind) + ".dbf");
        {
            // The inner block closes the table before the other programs read the file.
            auto table = TDbfTable::Open(path);
            ASSERT_FALSE(table->ReadOnly());
            // Fields not set here must survive the write: NAME, OK and DAY are expected below with
            // their first values.
            TDbfRecord edit = table->LoadRecord(0);
            table->SetFieldText(edit, table->FieldIndex("LWTM"), kJianTi + kZhongWenZi);
            table->SetFieldText(edit, table->FieldIndex("NOTES"), "edited " + kBeiZhu);
            table->SetFieldText(edit, table->FieldIndex("AMT"), "99.5");
            table->WriteRecord(0, edit);

            TDbfRecord added = table->NewRecord();
            table->SetFieldText(added, table->FieldIndex("NAME"), "added");
            table->SetFieldText(added, table->FieldIndex("LWTM"), kBeiZhu);
            table->SetFieldText(added, table->FieldIndex("AMT"), "-7");
            table->SetFieldText(added, table->FieldIndex("OK"), "F");
            table->SetFieldText(added, table->FieldIndex("DAY"), "2025-06-30");
            // 1504 bytes span three 512-byte blocks in the db3 table, and the two-byte characters
            // at the end would show a cut tail.
            table->SetFieldText(added, table->FieldIndex("NOTES"), std::string(1500, 'z') + kJianTi);
            // Deleted records keep their numbers, so after records 0 to 2 the new one is 3.
            EXPECT_EQ(table->AppendRecord(added), 3u);
            table->DeleteRecord(2);
        }
        const TPythonRead read = ReadWithPython(path);
        EXPECT_EQ(read.records,
                  (std::vector<std::vector<std::string>>{
                      {"abc", kJianTi + kZhongWenZi, "99.5", "True", "2024-01-31", "edited " + kBeiZhu},
                      {"added", kBeiZhu, "-7.0", "False", "2025-06-30", std::string(1500, 'z') + kJianTi}}));
        // Record 1 was deleted by the script and record 2 just above, which leaves 0 and 3 as the
        // live ones compared here.
        EXPECT_EQ(read.deleted, 2);

        const TProcessResult dump = RunProcess("dbfdump", {"-r", "-m", path});
        ASSERT_EQ(dump.status, 0) << dump.errors;
        // Searching for pieces of the output keeps the check independent of how dbfdump lays it
        // out.
        EXPECT_NE(dump.output.find("added"), std::string::npos) << dump.output;
        EXPECT_NE(dump.output.find(kBeiZhu), std::string::npos) << dump.output;
        EXPECT_NE(dump.output.find("20250630"), std::string::npos) << dump.output;
        EXPECT_NE(dump.output.find(kJianTi + kZhongWenZi), std::string::npos) << dump.output;
    }
}

}  // namespace
