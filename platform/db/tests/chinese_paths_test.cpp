// Folders and files with Chinese names, the users' common case: the components hold names in
// the system code page (936 or 950, as the file dialog gives them) and open the files the
// file system names in UTF-8; a table and its memo file in a Chinese folder, a table with a
// Chinese name, through TTable and TQuery. Run once in each code page.
#include "Database.h"
#include "FixtureFolder.h"
#include "EngineErrors.h"
#include "Field.h"
#include "Query.h"
#include "SysCodePage.h"
#include "Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace {

// 表格資料 (a folder) and 論文 (a table) as the file system and each code page write them.
const std::string kFolderUtf8 = "\xE8\xA1\xA8\xE6\xA0\xBC\xE8\xB3\x87\xE6\x96\x99";
const std::string kTableUtf8 = "\xE8\xAB\x96\xE6\x96\x87";
struct TNames {
    AnsiString folder, table;
};
TNames InCodePage() {
    if (GetACP() == 936)
        return {"\xB1\xED\xB8\xF1\xD9\x59\xC1\xCF", "\xD5\x93\xCE\xC4"};  // 資 is D9 59: a 'Y' trail byte
    return {"\xAA\xED\xAE\xE6\xB8\xEA\xAE\xC6", "\xBD\xD7\xA4\xE5"};
}

const std::string kBeiZhuWenZi = "\xB1\xB8\xD7\xA2\xCE\xC4\xD7\xD6";  // the fixture's first memo, 备注文字

class ChinesePaths : public ::testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path folder = fixtures_.Path() / kFolderUtf8;
        std::filesystem::create_directory(folder);
        // paper.dbf with its memo file in the folder, and the same table named 論文 in it.
        for (const std::string& base : {std::string("paper"), kTableUtf8})
            for (const char* extension : {".dbf", ".dbt"})
                std::filesystem::copy_file(fixtures_.Path() / (std::string("paper") + extension),
                                           folder / (base + extension));
        // The alias "dBASE Files" on the Chinese folder, as an alias file has it (UTF-8).
        chineseAlias_.emplace(fixtures_.File("chinese.ini"),
                              testsupport::TAliasFile::TAliases{{"dBASE Files", folder.string()}});
        names_ = InCodePage();
        folder_ = fixtures_.File("") + names_.folder;  // the fixture folder's own path is ASCII
    }

    void expectThePaperTable(TDataSet& dataSet) {
        ASSERT_TRUE(dataSet.Active());
        EXPECT_EQ(dataSet.FieldByName("LWTM")->AsString(), kJianZhuanFan);
        EXPECT_EQ(dataSet.FieldByName("NOTE")->AsString(), kBeiZhuWenZi) << "the memo file beside it";
    }

    FixtureFolder fixtures_;
    std::optional<testsupport::TAliasFile> chineseAlias_;
    TNames names_;
    AnsiString folder_;  // the Chinese folder's path in the system code page
};

TEST_F(ChinesePaths, ATableInAChineseFolderAndOneWithAChineseNameOpenByPath) {
    ASSERT_TRUE(GetACP() == 936 || GetACP() == 950);
    for (const AnsiString& path : {folder_ + "/paper.dbf", folder_ + "/" + names_.table + ".dbf"}) {
        TTable table(nullptr);
        table.SetName("TableMain");
        table.SetTableName(path);
        EXPECT_EQ(messageOf([&] { table.Open(); }), "(no exception)") << path;
        expectThePaperTable(table);
        table.Edit();
        table.FieldByName("NOTE")->SetAsString("new memo");  // written to the memo file in the folder
        table.Post();
        table.Close();
        table.Open();
        EXPECT_EQ(table.FieldByName("NOTE")->AsString(), "new memo");
    }
}

TEST_F(ChinesePaths, AQueryAndATableFindAChineseNameInAChineseAliasFolder) {
    TQuery query(nullptr);
    query.SetName("QueryPaper");
    query.SetDatabaseName("dBASE Files");
    query.SQL().Add("SELECT * FROM \"" + names_.table + "\"");
    EXPECT_EQ(messageOf([&] { query.Open(); }), "(no exception)");
    expectThePaperTable(query);

    TDatabase database(nullptr);
    database.SetDatabaseName("aaa");
    database.SetAliasName("dBASE Files");
    TTable table(nullptr);
    table.SetDatabaseName("aaa");
    table.SetTableName(names_.table);
    EXPECT_EQ(messageOf([&] { table.Open(); }), "(no exception)");
    expectThePaperTable(table);
    EXPECT_EQ(database.Directory(), folder_) << "the alias's folder, in the code page";
}

TEST_F(ChinesePaths, AMissingTableIsNamedInTheCodePage) {
    TTable table(nullptr);
    table.SetName("TableMain");
    table.SetTableName(folder_ + "/" + names_.table + "2.dbf");
    try {
        table.Open();
        ADD_FAILURE() << "opened a missing table";
    } catch (const EFileNotFound& e) {
        EXPECT_EQ(e.Message(), "TableMain: " + folder_ + "/" + names_.table + "2.dbf: file not found.");
    }
    TQuery query(nullptr);
    query.SetName("QueryPaper");
    query.SetDatabaseName("dBASE Files");
    query.SQL().Add("SELECT * FROM \"" + names_.table + "2\"");
    EXPECT_EQ(messageOf([&] { query.Open(); }), "QueryPaper: Table '" + names_.table + "2' not found in " +
                                                    folder_ + " (looked for " + names_.table + "2.dbf).");
    // Bytes that are no character of the code page cannot name a file.
    table.SetTableName(folder_ + "/\xA1");
    EXPECT_EQ(messageOf([&] { table.Open(); }),
              "TableMain: The file name '" + folder_ + "/\xA1' holds the bytes 0xA1 at position " +
                  std::to_string(folder_.size() + 2) + ", which are no character of code page " +
                  std::to_string(GetACP()) + ".");
}

}  // namespace
