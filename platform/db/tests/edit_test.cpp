// Editing, inserting, appending and deleting through the components, read back from the
// file by python3-dbfread; refused values; unposted edits on close and on a switch of
// data source; record and header locks held by another process.
#include "DataSet.h"
#include "DataSource.h"
#include "FixtureFolder.h"
#include "Exception.h"
#include "LockHolder.h"
#include "Python.h"
#include "Query.h"
#include "TableFixtures.h"
#include "Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace testsupport;

namespace {

// Edits tables through the components and reads the file back with python3-dbfread, so what
// reached the disk is judged by a reader other than the code under test. The usual path is Edit,
// Insert or Append, then SetAsString into the edit buffer, then Post to the file or Cancel to drop
// it; closing, or pointing a data source elsewhere, posts as well. The later tests hold byte-range
// locks from another process or open a second data set on the same file. Paper.dbf starts with
// seven physical records, of which 2 and 6 are deleted, and the expected record numbers and list
// indexes rest on that.
const std::string kXinZhi = "\xD0\xC2\xD6\xB5";  // 新值 in GB2312

class EditTest : public ::testing::Test {
protected:
    // The table is open before a test body starts, so a test begins in browse state on record 1.
    EditTest() {
        table_.SetName("TableMain");
        table_.SetTableName(path_);
        table_.Open();
    }

    std::string lwtm() { return table_.FieldByName("LWTM")->AsString(); }
    // Column LWTM of the file's live records, as dbfread reads them.
    std::vector<std::string> fileLwtm(int* deleted = nullptr) {
        // Goes past the components to the file, so an edit not yet posted does not show here.
        // Deleted records are left out of the list and only counted.
        const TPythonRead read = ReadWithPython(path_);
        if (deleted != nullptr) *deleted = read.deleted;
        std::vector<std::string> column;
        for (const auto& record : read.records) column.push_back(record.at(0));
        return column;
    }

    FixtureFolder fixtures_;
    // Initialised from fixtures_, so it must stay declared after it. The constructor passes it to
    // table_, which comes last and is therefore destroyed while the folder still exists.
    AnsiString path_ = fixtures_.File("paper.dbf");
    TTable table_{nullptr};
};

TEST_F(EditTest, PostedEditLandsInTheFile) {
    // Steps from record 1 to record 3, as record 2 is deleted. That is why RecNo is 3 below while
    // dbfread has the same record at index 1 of the live ones.
    table_.Next();
    table_.Edit();
    EXPECT_EQ(table_.State(), TDataSetState::dsEdit);
    table_.FieldByName("LWTM")->SetAsString(kXinZhi);
    table_.FieldByName("NUM")->SetAsString("42");
    table_.FieldByName("DAY")->SetAsString("1999-12-31");
    table_.FieldByName("FLAG")->SetAsString("true");
    table_.FieldByName("NOTE")->SetAsString("a memo");
    EXPECT_TRUE(table_.Modified());
    EXPECT_EQ(lwtm(), kXinZhi);  // the edit buffer, before Post
    table_.Post();
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(table_.RecNo(), 3);
    EXPECT_EQ(lwtm(), kXinZhi);
    // The field has two decimals, so "42" is read back as "42.00"; dbfread turns the same stored
    // number into 42.0.
    EXPECT_EQ(table_.FieldByName("NUM")->AsString(), "42.00");

    const TPythonRead read = ReadWithPython(path_);
    ASSERT_EQ(read.records.size(), 5u);
    EXPECT_EQ(read.records[1], (std::vector<std::string>{kXinZhi, "42.0", "True", "1999-12-31", "a memo"}));
    EXPECT_EQ(read.records[0][0], kJianZhuanFan);
    EXPECT_EQ(read.deleted, 2);
}

TEST_F(EditTest, CancelDropsTheChange) {
    // The whole file is compared, not just the one field, so a cancelled edit may not touch the
    // header or another record either.
    const std::string before = fixtures_.Bytes("paper.dbf");
    table_.Edit();
    table_.FieldByName("LWTM")->SetAsString("changed");
    table_.Cancel();
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(lwtm(), kJianZhuanFan);
    EXPECT_EQ(fixtures_.Bytes("paper.dbf"), before);
}

TEST_F(EditTest, InsertAndAppendAddRecordsAtTheEndOfTheFile) {
    table_.Next();
    table_.Insert();
    EXPECT_EQ(table_.State(), TDataSetState::dsInsert);
    // A new record has no number until it is posted.
    EXPECT_EQ(table_.RecNo(), -1);
    EXPECT_EQ(lwtm(), "");
    table_.FieldByName("LWTM")->SetAsString("inserted");
    table_.FieldByName("NUM")->SetAsString("7.25");
    table_.Post();
    // Insert shows the blank row before the current record, but Post writes it after the seven
    // physical records, so it becomes number 8. The two deleted records are not reused.
    EXPECT_EQ(table_.RecNo(), 8);
    EXPECT_EQ(lwtm(), "inserted");
    EXPECT_EQ(table_.RecordCount(), 8);

    table_.Append();
    EXPECT_TRUE(table_.Eof());
    table_.FieldByName("LWTM")->SetAsString(kXinZhi);
    table_.Post();
    EXPECT_EQ(table_.RecNo(), 9);

    const auto records = ReadWithPython(path_).records;
    // Five live records plus the two added here; the two deleted ones are not in this list, though
    // RecNo has reached 9.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[5][0], "inserted");
    EXPECT_EQ(records[5][1], "7.25");
    EXPECT_EQ(records[6][0], kXinZhi);
}

TEST_F(EditTest, CancelledInsertReturnsToTheRecordBefore) {
    // Two live records on from record 1: 3, then 4. Cancel has to come back to 4.
    table_.MoveBy(2);
    table_.Insert();
    table_.FieldByName("LWTM")->SetAsString("never");
    table_.Cancel();
    EXPECT_EQ(table_.RecNo(), 4);
    EXPECT_EQ(table_.RecordCount(), 7);
    EXPECT_EQ(fileLwtm().size(), 5u);
}

TEST_F(EditTest, AppendToAnEmptyTable) {
    table_.Close();
    table_.SetTableName(fixtures_.File("empty.dbf"));
    table_.Open();
    table_.Edit();  // nothing to edit: inserts
    EXPECT_EQ(table_.State(), TDataSetState::dsInsert);
    table_.FieldByName("LWTM")->SetAsString("first");
    table_.Post();
    EXPECT_FALSE(table_.IsEmpty());
    EXPECT_EQ(ReadWithPython(fixtures_.File("empty.dbf")).records,
              (std::vector<std::vector<std::string>>{{"first"}}));
}

TEST_F(EditTest, DeleteHidesTheRecordAndMovesOn) {
    table_.Next();  // "Hello world", record 3
    // Record 3 goes and the next live one, 4, becomes current. After Last the current record is 7
    // with nothing behind it, so the second Delete falls back past deleted record 6 to 5.
    table_.Delete();
    EXPECT_EQ(table_.RecNo(), 4);
    table_.Last();
    table_.Delete();  // the last one: back to the one before
    EXPECT_EQ(table_.RecNo(), 5);
    EXPECT_TRUE(table_.Eof());
    int deleted = 0;
    // The length is given because the value has a zero byte inside, where a plain literal would
    // end. Dbfread returns all five bytes.
    EXPECT_EQ(fileLwtm(&deleted), (std::vector<std::string>{kJianZhuanFan, "", std::string("AB\0CD", 5)}));
    EXPECT_EQ(deleted, 4);

    // On an empty table Delete is refused, whereas Edit turns into an insert.
    table_.Close();
    table_.SetTableName(fixtures_.File("empty.dbf"));
    table_.Open();
    EXPECT_EQ(messageOf([&] { table_.Delete(); }),
              "TableMain: Cannot perform this operation on an empty data set.");
}

TEST_F(EditTest, RefusedValuesNameTheFieldAndChangeNothing) {
    struct Case {
        const char* field;
        std::string value;
        std::string message;  // after "TableMain: "
    };
    // The number 123456.5 is refused for its stored form: with two decimals it is 123456.50, nine
    // characters in a field of eight. The 30th of February has the right form but is no day of the
    // calendar.
    const std::vector<Case> cases = {
        {"LWTM", std::string(21, 'x'), "Field 'LWTM': the value is 21 bytes, the field holds 20."},
        {"NUM", "12x", "Field 'NUM': '12x' is not a number."},
        {"NUM", "1.234", "Field 'NUM': '1.234' has more than 2 decimals."},
        {"NUM", "123456.5", "Field 'NUM': '123456.5' does not fit in 8 characters."},
        {"FLAG", "maybe", "Field 'FLAG': 'maybe' is not a logical value (T or F)."},
        {"DAY", "2024-02-30", "Field 'DAY': '2024-02-30' is not a date (YYYYMMDD or YYYY-MM-DD)."},
        {"DAY", "yesterday", "Field 'DAY': 'yesterday' is not a date (YYYYMMDD or YYYY-MM-DD)."},
    };
    const std::string before = fixtures_.Bytes("paper.dbf");
    table_.Edit();
    for (const Case& c : cases) {
        TField* field = table_.FieldByName(c.field);
        const std::string old = field->AsString();
        EXPECT_EQ(messageOf([&] { field->SetAsString(c.value); }), "TableMain: " + c.message);
        EXPECT_EQ(field->AsString(), old) << c.field << " " << c.value;
    }
    // Seven refused values must not count as a change. Edit state alone does not set Modified.
    EXPECT_FALSE(table_.Modified());
    // The limit itself is accepted: 20 bytes pass where 21 were refused above. Cancel then drops
    // the value, so the file still matches.
    table_.FieldByName("LWTM")->SetAsString(std::string(20, 'x'));  // exactly the width
    table_.Cancel();
    EXPECT_EQ(fixtures_.Bytes("paper.dbf"), before);

    // Cancel has put the table back into browse state, where a field takes no value.
    EXPECT_EQ(messageOf([&] { table_.FieldByName("LWTM")->SetAsString("a"); }),
              "TableMain: Data set not in edit or insert mode.");
}

TEST_F(EditTest, CloseAndSwitchingTheDataSourcePostAnUnpostedEdit) {
    table_.Edit();
    table_.FieldByName("LWTM")->SetAsString("on close");
    table_.Close();
    EXPECT_EQ(fileLwtm().at(0), "on close");

    TDataSource source(nullptr);
    TTable other(nullptr);
    other.SetTableName(fixtures_.File("empty.dbf"));
    table_.Open();
    source.SetDataSet(&table_);
    table_.Edit();
    table_.FieldByName("LWTM")->SetAsString("on switch");
    // The edit is posted by the source as it lets go of the table, which itself stays open and
    // returns to browse state.
    source.SetDataSet(&other);
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(fileLwtm().at(0), "on switch");
}

TEST_F(EditTest, AFailedPostOnCloseOrSwitchKeepsTheEdit) {
    TDataSource source(nullptr);
    source.SetDataSet(&table_);
    table_.Append();
    table_.FieldByName("LWTM")->SetAsString("kept");
    {
        // Covers the first 32 bytes of the file, the part of a dBASE header that holds the record
        // count. The lock lasts until the end of this block.
        const TLockHolder header(path_, 0, 32);  // another program's append: no append gets through
        const std::string busy = path_ + ": the table is busy (another user is adding a record); try again.";
        EXPECT_EQ(messageOf([&] { table_.Close(); }), busy);
        // The failed post stops the close: the table stays open in insert state with the typed
        // value, so nothing is lost and the user can try again.
        EXPECT_TRUE(table_.Active());
        EXPECT_EQ(table_.State(), TDataSetState::dsInsert);
        EXPECT_EQ(lwtm(), "kept");
        EXPECT_EQ(messageOf([&] { source.SetDataSet(nullptr); }), busy);
        // The switch is given up as a whole, so the source still points at the table with the
        // pending record.
        EXPECT_EQ(source.DataSet(), &table_);
        EXPECT_EQ(lwtm(), "kept");
    }
    // With the lock gone the same pending record is posted by an ordinary Close.
    table_.Close();
    EXPECT_EQ(fileLwtm().back(), "kept");
}

TEST_F(EditTest, EditingARecordLockedByAnotherProcessIsRefused) {
    table_.Next();  // record 3, index 2
    {
        // RecordRange counts from zero over physical records, so index 2 is record 3, the one Next
        // moved to.
        const TByteRange third = RecordRange(fixtures_.Bytes("paper.dbf"), 2);
        const TLockHolder lock(path_, third.offset, third.length);
        // The lock is asked for at Edit, not at Post, so a user learns of the conflict before
        // typing anything.
        EXPECT_EQ(messageOf([&] { table_.Edit(); }), "Record locked by another user.");
        EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(messageOf([&] { table_.Delete(); }), "Record locked by another user.");
        table_.Prior();
        table_.Edit();  // another record is free
        table_.Cancel();
        table_.Next();
    }
    table_.Edit();
    table_.FieldByName("LWTM")->SetAsString("free now");
    table_.Post();
    EXPECT_EQ(fileLwtm().at(1), "free now");
}

TEST_F(EditTest, TwoDataSetsOnOneFileExcludeEachOther) {
    TTable second(nullptr);
    second.SetTableName(path_);
    second.Open();
    table_.Edit();
    // Both data sets live in this one process, and the record lock must still keep them apart. It
    // is held from Edit until Post, after which the second one gets it.
    EXPECT_EQ(messageOf([&] { second.Edit(); }), "Record locked by another user.");
    table_.Post();
    second.Edit();
    second.Cancel();
}

TEST_F(EditTest, ReadOnlyResultsRefuseEditing) {
    TQuery query(nullptr);
    query.SetName("QueryPaper");
    query.SetDatabaseName("dBASE Files");
    query.SQL().Add("SELECT * FROM paper");
    query.Open();
    EXPECT_FALSE(query.CanModify());
    // A query opened without RequestLive gives a read-only result, and its fields say so too.
    EXPECT_TRUE(query.FieldByName("LWTM")->ReadOnly());
    EXPECT_EQ(messageOf([&] { query.Edit(); }), "QueryPaper: Cannot modify a read-only data set.");
    query.Close();
    // Set while the query is closed; the next Open then gives a result that can be edited and
    // posted to the table's file.
    query.SetRequestLive(true);
    query.Open();
    query.Edit();
    query.FieldByName("LWTM")->SetAsString("live");
    query.Post();
    EXPECT_EQ(fileLwtm().at(0), "live");
}

TEST_F(EditTest, RefreshShowsWhatOthersWrote) {
    TTable other(nullptr);
    other.SetTableName(path_);
    other.Open();
    other.Edit();
    other.FieldByName("LWTM")->SetAsString("from another");
    other.Post();
    other.Append();
    other.FieldByName("LWTM")->SetAsString("appended");
    other.Post();
    // The other data set has already added record 8, but this one keeps the count it had until
    // Refresh.
    EXPECT_EQ(table_.RecordCount(), 7);
    table_.Refresh();
    EXPECT_EQ(table_.RecordCount(), 8);
    // Refresh stays on the same record and reads its new contents.
    EXPECT_EQ(table_.RecNo(), 1);
    EXPECT_EQ(lwtm(), "from another");
    table_.Last();
    EXPECT_EQ(lwtm(), "appended");
}

}  // namespace
