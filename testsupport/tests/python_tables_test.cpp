// Tables through Debian's Python: what python3-dbf writes holds exactly the bytes given, as the
// engine and both Python readers read it; both readers give the values of a table written from
// bytes as the library reads them, deleted records counted and left out.
#include "DbfTable.h"
#include "Files.h"
#include "Python.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class PythonTables : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PythonHas("dbf") || !PythonHas("dbfread"))
            GTEST_SKIP() << "python3-dbf and python3-dbfread are needed (tools/install-deps installs them)";
    }
    TTempDir dir;
};

// Every byte but the zero byte, which a text field cannot keep, and a blank at the end, which
// a reader drops.
std::string EveryByte() {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b == ' ' ? 'x' : b);
    return bytes.substr(0, 200) + "\xBC\xF2";
}

TEST_F(PythonTables, WhatPythonDbfWritesHoldsTheBytesGiven) {
    // A name python3-dbf takes for no table name of its own.
    const std::string path = dir.File(".dbf");
    WriteWithPythonDbf(path, "ID N(6,0); LWTM C(254)", "db3", "cp437",
                       {{"1", EveryByte()}, {"2", ""}, {"30", "\xD6\xD0 text"}});
    auto table = TDbfTable::Open(path, TDbfTable::TMode::ReadOnly);
    ASSERT_EQ(table->RecordCount(), 3u);
    EXPECT_EQ(table->FieldText(table->Record(0), 1), EveryByte());
    EXPECT_EQ(table->FieldText(table->Record(1), 1), "");
    EXPECT_EQ(table->FieldText(table->Record(2), 0), "30");
    const TPythonRead read = ReadWithPython(path);
    EXPECT_EQ(read.records, (std::vector<std::vector<std::string>>{
                                {"1", EveryByte()}, {"2", ""}, {"30", "\xD6\xD0 text"}}));
    EXPECT_EQ(read.deleted, 0);
}

TEST_F(PythonTables, BothReadersGiveTheValuesAndCountTheDeleted) {
    const std::vector<TFieldSpec> fields = {
        {"ID", 'N', 6}, {"LWTM", 'C', 20}, {"AMT", 'N', 8, 2}, {"OK", 'L', 1}, {"DAY", 'D', 8}};
    const std::string path = dir.File("paper.dbf");
    WriteFile(path, TableBytes(fields,
                               {RecordBytes(fields, {"     1", "\xBC\xF2 a\tb", "   12.50", "T", "20240131"}),
                                RecordBytes(fields, {"     2", "gone", "", "F", ""}, true),
                                RecordBytes(fields, {"     3", "", "", "?", "        "})}));
    for (const TPythonReader reader : {TPythonReader::Dbfread, TPythonReader::Dbf}) {
        SCOPED_TRACE(reader == TPythonReader::Dbf ? "python3-dbf" : "python3-dbfread");
        const TPythonRead read = ReadWithPython(path, reader);
        ASSERT_EQ(read.records.size(), 2u);
        EXPECT_EQ(read.records[0],
                  (std::vector<std::string>{"1", "\xBC\xF2 a\tb", "12.5", "True", "2024-01-31"}));
        EXPECT_EQ(read.records[1].at(0), "3");
        EXPECT_EQ(read.records[1].at(1), "");
        EXPECT_EQ(read.deleted, 1);
    }
}

}  // namespace
