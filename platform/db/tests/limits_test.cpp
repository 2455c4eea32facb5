// What the data components do at the edges of what a table may hold: stored dates that are
// no dates, memos past the bound or empty, tables of more records than a record number
// reaches, and the engine's exceptions keeping their type under the component's name.
#include "EngineErrors.h"
#include "Field.h"
#include "Files.h"
#include "FixtureFolder.h"
#include "Query.h"
#include "Table.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class LimitsTest : public ::testing::Test {
protected:
    LimitsTest() { table_.SetName("TableMain"); }

    FixtureFolder fixtures_;
    TTable table_{nullptr};
};

TEST_F(LimitsTest, AStoredDateThatIsNoDateIsShownAsItStands) {
    const std::vector<std::string> stored = {"20240131", "20231345", "00000000", "20240230", "2024013x", ""};
    const AnsiString path = fixtures_.File("dates.dbf");
    testsupport::WriteTable(path, {{"DAY", 'D', 8}}, static_cast<std::uint32_t>(stored.size()),
                            [&](std::uint32_t i, testsupport::TRecord& r) { r.Set(0, stored[i]); });
    table_.SetTableName(path);
    table_.Open();
    std::vector<std::string> shown;
    for (; !table_.Eof(); table_.Next()) shown.push_back(table_.FieldByName("DAY")->AsString());
    EXPECT_EQ(shown,
              (std::vector<std::string>{"2024-01-31", "20231345", "00000000", "20240230", "2024013x", ""}));
}

TEST_F(LimitsTest, AMemoPastTheBoundIsAnErrorButIsNullNeedsNoRead) {
    const AnsiString path = fixtures_.File("memo.dbf");
    testsupport::WriteTable(
        path, {{"NOTES", 'M', 10}}, 2,
        [](std::uint32_t i, testsupport::TRecord& r) { r.SetRight(0, i == 0 ? "1" : "2"); },
        {.version = 0x83});
    // Block 1: an empty memo; block 2 on: 17 MiB without an end mark.
    std::string memo(512, '\0');
    memo[0] = 3;
    memo += std::string(512, '\x1A') + std::string(17 << 20, 'x');
    testsupport::WriteFile(fixtures_.File("memo.dbt"), memo);

    table_.SetTableName(path);
    table_.Open();
    TField* notes = table_.FieldByName("NOTES");
    EXPECT_TRUE(notes->IsNull());
    EXPECT_EQ(notes->DisplayText(), "(memo)");
    table_.Next();
    EXPECT_FALSE(notes->IsNull());  // the grid asks this of every memo cell: no 17 MiB read
    EXPECT_EQ(notes->DisplayText(), "(MEMO)");
    EXPECT_EQ(messageOf([&] { notes->AsString(); }),
              path.substr(0, path.size() - 4) +
                  ".dbt: memo of field NOTES at block 2 runs on past 16777216 bytes, "
                  "the most a memo may hold, without its end mark (0x1A).");
}

TEST_F(LimitsTest, ATableOfMoreRecordsThanARecordNumberReachesIsRefused) {
    // A header counting 2^31 records of 2 bytes, and a (sparse) file long enough for them.
    const std::vector<testsupport::TFieldSpec> fields = {{"C", 'C', 1}};
    const std::uint32_t count = 2147483648u;
    const AnsiString path = fixtures_.File("huge.dbf");
    testsupport::WriteFile(path, testsupport::HeaderBytes(fields, count));
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(testsupport::TableFileSize(fields, count))), 0);
    table_.SetTableName(path);
    EXPECT_EQ(messageOf([&] { table_.Open(); }),
              "TableMain: " + path + ": 2147483648 records are more than a data set can hold (2147483647).");
    EXPECT_FALSE(table_.Active());
}

TEST_F(LimitsTest, TheEnginesExceptionsKeepTheirTypeUnderTheComponentsName) {
    const AnsiString missing = fixtures_.File("missing.dbf");
    table_.SetTableName(missing);
    try {
        table_.Open();
        ADD_FAILURE() << "opened a missing table";
    } catch (const EFileNotFound& e) {
        EXPECT_EQ(e.Message(), "TableMain: " + missing + ": file not found.");
    }
    // The alias file missing, through a query: the data set's name, then the alias's.
    const testsupport::TAliasFile missingAliases(fixtures_.File("no-such.ini"));
    const AnsiString& ini = missingAliases.Path();
    TQuery query(nullptr);
    query.SetName("QueryPaper");
    query.SetDatabaseName("dBASE Files");
    query.SQL().Add("SELECT * FROM paper");
    try {
        query.Open();
        ADD_FAILURE() << "opened without an alias file";
    } catch (const EFileNotFound& e) {
        EXPECT_EQ(e.Message(),
                  "QueryPaper: Alias 'dBASE Files': cannot read the alias file " + ini + ": file not found.");
    }
}

}  // namespace
