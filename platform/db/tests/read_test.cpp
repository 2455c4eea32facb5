// Opening tables and queries, moving through records and reading fields, through the
// components as the window's commands use them.
#include "DataSet.h"
#include "Database.h"
#include "FixtureFolder.h"
#include "Exception.h"
#include "Query.h"
#include "Table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the fixture tables through TTable and TQuery and checks values, positions and error texts,
// without writing to them. ReadTest names a table but leaves it closed, so that a test can choose
// another file or look at the closed state first. QueryTest builds a database and a query under
// one owner; the query finds the database by the name "aaa", and opening the query connects it.
// Physical record numbers and live records must be kept apart throughout: deleted records are
// skipped when moving but keep their numbers.
class ReadTest : public ::testing::Test {
protected:
    ReadTest() {
        table_.SetName("TableMain");
        table_.SetTableName(fixtures_.File("paper.dbf"));
    }

    // LWTM of every record from the current one on, and the record numbers.
    std::vector<std::string> readAll(TDataSet& dataSet, std::vector<int>* recNos = nullptr) {
        std::vector<std::string> values;
        // Uses up the data set: Next on the last live record leaves the position there and sets
        // Eof, which ends the loop. An empty table is at Eof from the start and gives an empty
        // list.
        for (; !dataSet.Eof(); dataSet.Next()) {
            values.push_back(dataSet.FieldByName("LWTM")->AsString());
            if (recNos != nullptr) recNos->push_back(dataSet.RecNo());
        }
        return values;
    }

    FixtureFolder fixtures_;
    TTable table_{nullptr};
};

TEST_F(ReadTest, OpenByFullPathGivesStoredBytesOfEveryLiveRecord) {
    table_.Open();
    EXPECT_TRUE(table_.Active());
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(table_.Bof());
    std::vector<int> recNos;
    // GB2312 bytes, ASCII, an empty field, a zero byte inside, leading blanks; the deleted
    // records 2 and 6 are not seen.
    EXPECT_EQ(readAll(table_, &recNos),
              (std::vector<std::string>{kJianZhuanFan, "Hello world", "", "AB", "  lead"}));
    // The gaps at 2 and 6 are the deleted records; RecNo is the place in the file, not a count of
    // the rows seen.
    EXPECT_EQ(recNos, (std::vector<int>{1, 3, 4, 5, 7}));
    EXPECT_EQ(table_.RecordCount(), 7);  // physical: the deleted records count
}

TEST_F(ReadTest, OtherTypesGiveTheirUsualText) {
    table_.Open();
    // Numbers are shown with the field's two decimals, even where the last one is zero.
    EXPECT_EQ(table_.FieldByName("NUM")->AsString(), "3.50");
    EXPECT_EQ(table_.FieldByName("FLAG")->AsString(), "True");
    EXPECT_EQ(table_.FieldByName("DAY")->AsString(), "2024-01-02");
    EXPECT_EQ(table_.FieldByName("NOTE")->AsString(), "\xB1\xB8\xD7\xA2\xCE\xC4\xD7\xD6");  // 备注文字
    // For a memo the display text is only a mark: capitals when there is text, small letters when
    // it is empty, as on the next record.
    EXPECT_EQ(table_.FieldByName("NOTE")->DisplayText(), "(MEMO)");
    table_.Next();
    EXPECT_EQ(table_.FieldByName("NUM")->AsString(), "-12.00");
    EXPECT_EQ(table_.FieldByName("FLAG")->AsString(), "False");
    // A date left blank reads as an empty string and counts as null.
    EXPECT_EQ(table_.FieldByName("DAY")->AsString(), "");
    EXPECT_TRUE(table_.FieldByName("DAY")->IsNull());
    EXPECT_EQ(table_.FieldByName("NOTE")->AsString(), "");
    EXPECT_EQ(table_.FieldByName("NOTE")->DisplayText(), "(memo)");

    const TFields& fields = table_.Fields();
    ASSERT_EQ(fields.Count(), 5);
    EXPECT_EQ(fields[0]->DataType(), TFieldType::ftString);
    EXPECT_EQ(fields[0]->Size(), 20);
    EXPECT_EQ(fields[1]->DataType(), TFieldType::ftNumeric);
    EXPECT_EQ(fields[1]->Decimals(), 2);
    EXPECT_EQ(fields[2]->DataType(), TFieldType::ftBoolean);
    EXPECT_EQ(fields[3]->DataType(), TFieldType::ftDate);
    EXPECT_EQ(fields[4]->DataType(), TFieldType::ftMemo);
}

TEST_F(ReadTest, MovesOverLiveRecordsWithBofAndEof) {
    table_.Open();
    table_.Last();
    EXPECT_EQ(table_.RecNo(), 7);
    // Last sets Eof at once, while still on the last record; no further Next is needed.
    EXPECT_TRUE(table_.Eof());
    EXPECT_FALSE(table_.Bof());
    table_.Next();  // at the end: stays
    EXPECT_EQ(table_.RecNo(), 7);
    table_.Prior();
    // From 7 back to 5, over deleted record 6.
    EXPECT_EQ(table_.RecNo(), 5);
    EXPECT_FALSE(table_.Eof());
    // Only three live records lie before record 5, namely 4, 3 and 1. MoveBy returns the steps
    // really made, with their sign, and reaching the start this way sets Bof.
    EXPECT_EQ(table_.MoveBy(-10), -3);
    EXPECT_EQ(table_.RecNo(), 1);
    EXPECT_TRUE(table_.Bof());
    // Two live steps from record 1 lead to 3 and then 4.
    EXPECT_EQ(table_.MoveBy(2), 2);
    EXPECT_EQ(table_.RecNo(), 4);
    EXPECT_FALSE(table_.Bof());
    table_.SetRecNo(2);  // deleted: the next live record
    EXPECT_EQ(table_.RecNo(), 3);
    table_.First();
    EXPECT_EQ(table_.RecNo(), 1);
    EXPECT_TRUE(table_.Bof());
}

TEST_F(ReadTest, FoxProTableWithDeletedRecordsAtBothEnds) {
    table_.SetTableName(fixtures_.File("deleted.dbf"));
    table_.Open();
    std::vector<int> recNos;
    // The stored texts count from zero and record numbers from one, so record 3 holds "r2". The
    // first live record is 3, so Open has to skip the deleted ones before it.
    EXPECT_EQ(readAll(table_, &recNos), (std::vector<std::string>{"r2", "r3", "r5", "r6"}));
    EXPECT_EQ(recNos, (std::vector<int>{3, 4, 6, 7}));
    table_.Last();
    EXPECT_EQ(table_.RecNo(), 7);
    // The literal is split because a hex escape takes in every hex digit after it, and the 6 would
    // otherwise become part of the last byte.
    EXPECT_EQ(table_.FieldByName("NOTE")->AsString(),
              "\xD7\xA2"
              "6");  // 注6
    table_.First();
    EXPECT_EQ(table_.RecNo(), 3);
}

TEST_F(ReadTest, TableWithoutRecordsReadsEmpty) {
    table_.SetTableName(fixtures_.File("empty.dbf"));
    table_.Open();
    // With no records both ends are true at once and RecNo is 0, unlike the -1 of a new record not
    // yet posted.
    EXPECT_TRUE(table_.Bof());
    EXPECT_TRUE(table_.Eof());
    EXPECT_TRUE(table_.IsEmpty());
    EXPECT_EQ(table_.RecNo(), 0);
    // Fields exist although there is no record, and they read as empty instead of throwing, so a
    // control can draw them.
    EXPECT_EQ(table_.FieldByName("LWTM")->AsString(), "");
    EXPECT_EQ(table_.MoveBy(1), 0);
    table_.Last();
    EXPECT_EQ(table_.FieldByName("LWTM")->AsString(), "");
}

TEST_F(ReadTest, FieldByNameIgnoresCaseAndNamesTheDataSetWhenMissing) {
    // The fields come with Open and go with Close, so even a correct name is not found on a closed
    // table.
    EXPECT_EQ(messageOf([&] { table_.FieldByName("LWTM"); }), "TableMain: Field 'LWTM' not found.");
    EXPECT_EQ(table_.Fields().Count(), 0);
    table_.Open();
    // Compares pointers: both spellings give the same field object. Its FieldName is the table's
    // spelling, while the error texts repeat the caller's.
    EXPECT_EQ(table_.FieldByName("lwtm"), table_.FieldByName("LWTM"));
    EXPECT_EQ(table_.FieldByName("Lwtm")->FieldName(), "LWTM");
    EXPECT_EQ(messageOf([&] { table_.FieldByName("NOPE"); }), "TableMain: Field 'NOPE' not found.");
    table_.Close();
    EXPECT_EQ(messageOf([&] { table_.FieldByName("lwtm"); }), "TableMain: Field 'lwtm' not found.");
}

TEST_F(ReadTest, OpenAndCloseHaveNoEffectTheSecondTime) {
    table_.Close();  // closed already
    table_.Open();
    table_.MoveBy(2);
    // A second Open must not go back to the first record: MoveBy(2) led to record 4, and the
    // position stays there.
    table_.Open();
    table_.SetActive(true);
    EXPECT_EQ(table_.RecNo(), 4);
    table_.Close();
    table_.Close();
    EXPECT_FALSE(table_.Active());
    EXPECT_EQ(table_.State(), TDataSetState::dsInactive);
    table_.SetActive(true);
    // A real close forgets the position, so the table starts at record 1 again.
    EXPECT_EQ(table_.RecNo(), 1);
}

TEST_F(ReadTest, TableNameIsRefusedWhileOpenAndReadBackAsStored) {
    const AnsiString path = fixtures_.File("paper.dbf");
    table_.Open();
    EXPECT_EQ(messageOf([&] { table_.SetTableName(fixtures_.File("empty.dbf")); }),
              "TableMain: Cannot perform this operation on an open data set.");
    EXPECT_EQ(table_.TableName(), path);
    table_.Close();
    // The path is kept as text and not shortened; it is not opened here, so the folder "sub" need
    // not exist.
    const AnsiString other = fixtures_.File("sub/../empty.dbf");
    table_.SetTableName(other);
    EXPECT_EQ(table_.TableName(), other);
}

TEST_F(ReadTest, FailedOpenLeavesTheTableClosed) {
    table_.SetTableName(fixtures_.File("missing.dbf"));
    EXPECT_EQ(messageOf([&] { table_.Open(); }),
              "TableMain: " + fixtures_.File("missing.dbf") + ": file not found.");
    EXPECT_FALSE(table_.Active());
    EXPECT_EQ(table_.Fields().Count(), 0);

    table_.SetTableName("");
    EXPECT_EQ(messageOf([&] { table_.Open(); }), "TableMain: No table name.");
    EXPECT_FALSE(table_.Active());

    table_.SetTableName(fixtures_.File("paper.dbt"));  // not a table
    const std::string notATable = messageOf([&] { table_.Open(); });
    // Compares only the part before the bracketed detail. If there is no bracket, find gives npos
    // and the whole message is compared; it is also printed on failure.
    EXPECT_EQ(notATable.substr(0, notATable.find(" (")),
              "TableMain: " + fixtures_.File("paper.dbt") + ": not a dBASE table")
        << notATable;
    EXPECT_FALSE(table_.Active());
}

class QueryTest : public ::testing::Test {
protected:
    QueryTest() {
        database_->SetName("Database1");
        database_->SetAliasName("dBASE Files");
        database_->SetDatabaseName("aaa");
        database_->SetLoginPrompt(false);
        database_->SetSessionName("Default");
        query_->SetName("QueryPaper");
        query_->SetDatabaseName("aaa");
        query_->SetRequestLive(true);
    }

    // Closes first and replaces the whole statement, so one test can run several in turn. An
    // exception from Open passes to the caller, and the statement stays in SQL.
    void run(const std::string& statement) {
        query_->Close();
        query_->SQL().Clear();
        query_->SQL().Add(statement);
        query_->Open();
    }

    FixtureFolder fixtures_;
    // Owns the database and the query and deletes them when it goes, so the raw pointers below
    // need no delete. It is declared after fixtures_, so both are gone before the folder is.
    TComponent form_{nullptr};
    TDatabase* database_ = new TDatabase(&form_);
    TQuery* query_ = new TQuery(&form_);
};

TEST_F(QueryTest, SelectsTheTableInTheAliasFolderThroughTheDatabase) {
    EXPECT_FALSE(database_->Connected());
    run("SELECT * FROM \"paper\"");
    // Nothing connected the database directly; opening the query did, through the database name
    // they share.
    EXPECT_TRUE(database_->Connected());
    EXPECT_TRUE(query_->Active());
    EXPECT_TRUE(query_->Bof());
    EXPECT_EQ(query_->FieldByName("LWTM")->AsString(), kJianZhuanFan);
    query_->Last();
    EXPECT_EQ(query_->FieldByName("LWTM")->AsString(), "  lead");
    EXPECT_TRUE(query_->CanModify());

    // A delimited name with blanks, doubled quotes and a keyword in it.
    run("select * from \"My \"\"odd\"\" select\";");
    // Without the C++ escapes the name is "My ""odd"" select", which stands for the table My "odd"
    // select. The semicolon at the end is accepted.
    EXPECT_EQ(query_->FieldByName("LWTM")->AsString(), "odd");
}

TEST_F(QueryTest, ChangingTheStatementClosesTheQuery) {
    run("SELECT * FROM \"paper\"");
    // An open result must not outlast the statement it came from, so changing SQL closes the
    // query.
    query_->SQL().Clear();
    EXPECT_FALSE(query_->Active());
    EXPECT_EQ(query_->SQL().Count(), 0);
}

TEST_F(QueryTest, FailuresLeaveTheQueryClosed) {
    EXPECT_EQ(messageOf([&] { run("SELECT * FROM \"nothere\""); }),
              "QueryPaper: Table 'nothere' not found in " + fixtures_.Path().string() +
                  " (looked for nothere.dbf).");
    EXPECT_FALSE(query_->Active());
    // The failed statement is still there to be shown or corrected.
    EXPECT_EQ(query_->SQL().Count(), 1);

    EXPECT_EQ(messageOf([&] { run("SELECT * FROM \"\""); }),
              "QueryPaper: Invalid query: the table name \"\" is empty.");
    EXPECT_EQ(messageOf([&] { run("DELETE FROM paper"); }),
              "QueryPaper: Invalid query: expected SELECT * FROM <table>, found 'DELETE' at position 1.");
    // A slash is refused in the name itself, before any file is looked for, so a statement cannot
    // leave the alias's folder.
    EXPECT_EQ(messageOf([&] { run("SELECT * FROM \"../paper\""); }),
              "QueryPaper: Invalid table name '../paper': a table name cannot hold '/'.");
    EXPECT_FALSE(query_->Active());

    query_->Close();
    database_->Close();
    database_->SetAliasName("No Such Alias");
    // The error passes through two components and carries both names, the query's first and then
    // the database's.
    EXPECT_EQ(
        messageOf([&] { run("SELECT * FROM paper"); }),
        "QueryPaper: Database1: Alias 'No Such Alias' not found in " + fixtures_.File("aliases.ini") + ".");
    EXPECT_FALSE(query_->Active());
    EXPECT_FALSE(database_->Connected());
}

TEST_F(QueryTest, ADatabaseNameWithoutTDatabaseIsAnAlias) {
    TQuery query(nullptr);
    query.SetDatabaseName("dBASE Files");
    query.SQL().Add("SELECT * FROM paper");
    query.Open();
    EXPECT_EQ(query.FieldByName("LWTM")->AsString(), kJianZhuanFan);
    // The query went straight to the alias: a TDatabase on the same alias is not used unless its
    // own database name is asked for.
    EXPECT_FALSE(database_->Connected());
}

TEST_F(QueryTest, TableInADatabaseIsFoundByName) {
    TTable table(nullptr);
    table.SetDatabaseName("aaa");
    // Within a database a table is named, not given by path; capitals and the extension are both
    // accepted for paper.dbf.
    table.SetTableName("PAPER.DBF");
    table.Open();
    EXPECT_EQ(table.FieldByName("LWTM")->AsString(), kJianZhuanFan);
    EXPECT_TRUE(database_->Connected());
}

TEST_F(QueryTest, ClosingTheDatabaseClosesItsDataSets) {
    run("SELECT * FROM paper");
    // While connected the name stays; once closed it may change.
    EXPECT_EQ(messageOf([&] { database_->SetDatabaseName("bbb"); }),
              "Database1: Cannot change the database name of a connected database.");
    EXPECT_EQ(database_->DatabaseName(), "aaa");
    // Closes the open query too, since its data came through this connection.
    database_->Close();
    EXPECT_FALSE(query_->Active());
    EXPECT_FALSE(database_->Connected());
    EXPECT_EQ(messageOf([&] { database_->SetDatabaseName("bbb"); }), "(no exception)");
    EXPECT_EQ(database_->DatabaseName(), "bbb");
    // The old name is free as soon as the new one is set, and Find ignores case.
    EXPECT_EQ(TDatabase::Find("aaa"), nullptr);
    EXPECT_EQ(TDatabase::Find("BBB"), database_);
    // Takes the old name again so that the twin meets it. "AAA" and "aaa" count as the same name,
    // and two databases cannot share one, as data sets find theirs by name alone.
    database_->SetDatabaseName("aaa");
    TDatabase twin(nullptr);
    twin.SetName("Twin");
    EXPECT_EQ(messageOf([&] { twin.SetDatabaseName("AAA"); }),
              "Twin: A database named 'AAA' exists already.");
}

}  // namespace
