// Data links: what a control is told through its data source, the window of rows a grid
// reads, and destruction of the components in any order.
#include "DataSet.h"
#include "DataSource.h"
#include "Database.h"
#include "FixtureFolder.h"
#include "Field.h"
#include "Python.h"
#include "Query.h"
#include "Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

// Writes down every event it is told, and the data set's state at the time.
class RecordingLink : public TDataLink {
public:
    std::vector<std::string> events;

    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

protected:
    void ActiveChanged() override { events.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void DataSetScrolled(int distance) override { events.push_back("scrolled " + std::to_string(distance)); }
    void RecordChanged(TField* field) override {
        events.push_back("record " + (field == nullptr ? std::string("*") : field->FieldName()));
    }
    void EditingChanged() override { events.push_back(Editing() ? "editing" : "browsing"); }
    void UpdateData() override { events.push_back("update"); }
};

using Events = std::vector<std::string>;

class DataLinkTest : public ::testing::Test {
protected:
    DataLinkTest() {
        table_.SetTableName(fixtures_.File("paper.dbf"));
        link_.SetDataSource(&source_);
    }

    // LWTM of every row of the window, as a grid draws them.
    std::vector<std::string> rows() {
        std::vector<std::string> shown;
        const int current = link_.ActiveRecord();
        for (int row = 0; row < link_.RecordCount(); ++row) {
            link_.SetActiveRecord(row);
            shown.push_back(table_.FieldByName("LWTM")->AsString());
        }
        link_.SetActiveRecord(current);
        return shown;
    }

    FixtureFolder fixtures_;
    TTable table_{nullptr};
    TDataSource source_{nullptr};
    RecordingLink link_;
};

TEST_F(DataLinkTest, BindingOpeningAndClosing) {
    EXPECT_TRUE(link_.Take().empty());
    source_.SetDataSet(&table_);
    EXPECT_EQ(link_.Take(), (Events{"inactive", "changed"}));  // told anew on every write
    table_.Open();
    EXPECT_EQ(link_.Take(), (Events{"active", "changed"}));
    EXPECT_TRUE(link_.Active());
    source_.SetDataSet(&table_);
    EXPECT_EQ(link_.Take(), (Events{"active", "changed"}));
    table_.Close();
    EXPECT_EQ(link_.Take(), (Events{"inactive", "changed"}));
    EXPECT_FALSE(link_.Active());
}

TEST_F(DataLinkTest, MovingScrollsTheWindowOfRows) {
    source_.SetDataSet(&table_);
    link_.SetBufferCount(3);
    table_.Open();
    link_.Take();
    EXPECT_EQ(rows(), (std::vector<std::string>{"\xBC\xF2\xD7\xAA\xB7\xB1", "Hello world", ""}));
    EXPECT_EQ(link_.ActiveRecord(), 0);

    table_.Next();
    table_.Next();
    EXPECT_EQ(link_.Take(), (Events{"scrolled 0", "scrolled 0"}));  // within the window
    EXPECT_EQ(link_.ActiveRecord(), 2);
    table_.Next();
    EXPECT_EQ(link_.Take(), (Events{"scrolled 1"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello world", "", "AB"}));
    EXPECT_EQ(link_.ActiveRecord(), 2);
    EXPECT_EQ(table_.FieldByName("LWTM")->AsString(), "AB");  // rows() set the row back

    table_.Next();
    table_.Next();  // at the end: Eof changes, nothing moves
    EXPECT_EQ(link_.Take(), (Events{"scrolled 1", "scrolled 0"}));
    EXPECT_TRUE(table_.Eof());
    table_.Next();
    EXPECT_TRUE(link_.Take().empty());

    table_.First();
    EXPECT_EQ(link_.Take(), (Events{"changed"}));
    table_.Last();
    EXPECT_EQ(rows(), (std::vector<std::string>{"", "AB", "  lead"}));
    EXPECT_EQ(link_.ActiveRecord(), 2);
    EXPECT_EQ(link_.MoveBy(-2), -2);
    EXPECT_EQ(link_.ActiveRecord(), 0);

    link_.SetBufferCount(10);  // more rows than the table has
    EXPECT_EQ(link_.RecordCount(), 5);
    EXPECT_EQ(table_.FieldByName("LWTM")->AsString(), "");
    EXPECT_EQ(link_.ActiveRecord(), 2);
    link_.SetBufferCount(2);  // rows after the current one go first
    EXPECT_EQ(rows(), (std::vector<std::string>{"Hello world", ""}));
    EXPECT_EQ(link_.ActiveRecord(), 1);
}

TEST_F(DataLinkTest, EditingInsertingAndPosting) {
    source_.SetDataSet(&table_);
    link_.SetBufferCount(3);
    table_.Open();
    link_.Take();

    EXPECT_TRUE(link_.Edit());  // AutoEdit
    EXPECT_EQ(link_.Take(), (Events{"editing", "record *"}));
    table_.FieldByName("LWTM")->SetAsString("typed");
    EXPECT_EQ(link_.Take(), (Events{"record LWTM"}));
    EXPECT_EQ(rows().at(0), "typed");
    table_.Post();
    EXPECT_EQ(link_.Take(), (Events{"update", "browsing", "changed"}));

    table_.Next();
    link_.Take();
    table_.Insert();  // a blank row before the current one
    EXPECT_EQ(link_.Take(), (Events{"editing", "changed"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"typed", "", "Hello world"}));
    EXPECT_EQ(link_.ActiveRecord(), 1);
    table_.Cancel();
    EXPECT_EQ(link_.Take(), (Events{"browsing", "changed"}));
    EXPECT_EQ(table_.FieldByName("LWTM")->AsString(), "Hello world");

    source_.SetAutoEdit(false);
    EXPECT_FALSE(link_.Edit());
    EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
}

TEST_F(DataLinkTest, DestroyingTheDataSourceOrTheDataSetLetsGo) {
    auto* table = new TTable(nullptr);
    table->SetTableName(fixtures_.File("paper.dbf"));
    source_.SetDataSet(table);
    table->Open();
    link_.Take();
    delete table;
    EXPECT_EQ(source_.DataSet(), nullptr);
    EXPECT_EQ(link_.Take(), (Events{"inactive", "changed"}));

    auto* source = new TDataSource(nullptr);
    source->SetDataSet(&table_);
    table_.Open();
    RecordingLink link;
    link.SetDataSource(source);
    link.Take();
    delete source;
    EXPECT_EQ(link.DataSource(), nullptr);
    EXPECT_EQ(link.Take(), (Events{"inactive"}));
}

// Every order of destroying a database, a query in edit, a table and a data source: each
// order edits in a value of its own, which must be in the file once all four are gone.
TEST_F(DataLinkTest, ComponentsGoInAnyOrder) {
    std::array<int, 4> order = {0, 1, 2, 3};
    int round = 0;
    do {
        ++round;
        const std::string value = std::to_string(round) + ".0";  // as dbfread gives N(8,2)
        auto* database = new TDatabase(nullptr);
        database->SetAliasName("dBASE Files");
        database->SetDatabaseName("aaa");
        auto* query = new TQuery(nullptr);
        query->SetDatabaseName("aaa");
        query->SetRequestLive(true);
        query->SQL().Add("SELECT * FROM paper");
        auto* table = new TTable(nullptr);
        table->SetTableName(fixtures_.File("deleted.dbf"));
        auto* source = new TDataSource(nullptr);
        RecordingLink link;
        link.SetDataSource(source);
        query->Open();
        table->Open();
        source->SetDataSet(query);
        query->Edit();
        query->FieldByName("NUM")->SetAsString(std::to_string(round));
        TComponent* all[] = {database, query, table, source};
        for (int i : order) delete all[i];
        EXPECT_EQ(link.DataSource(), nullptr);
        // The query posted its edit as it went, whatever went first.
        ASSERT_EQ(testsupport::ReadWithPython(fixtures_.File("paper.dbf")).records.at(0).at(1), value)
            << "order " << order[0] << order[1] << order[2] << order[3];
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(round, 24);
}

TEST_F(DataLinkTest, AnOwnerDestroysEverything) {
    auto* form = new TComponent(nullptr);
    auto* source = new TDataSource(form);
    auto* table = new TTable(form);
    auto* query = new TQuery(form);
    auto* database = new TDatabase(form);
    database->SetAliasName("dBASE Files");
    database->SetDatabaseName("aaa");
    query->SetDatabaseName("aaa");
    query->SQL().Add("SELECT * FROM paper");
    table->SetTableName(fixtures_.File("paper.dbf"));
    link_.SetDataSource(source);
    query->Open();
    table->Open();
    source->SetDataSet(table);
    EXPECT_EQ(table->ComponentCount(), 5);  // its fields
    delete form;
    EXPECT_EQ(link_.DataSource(), nullptr);
    EXPECT_EQ(TDatabase::Find("aaa"), nullptr);
}

}  // namespace
