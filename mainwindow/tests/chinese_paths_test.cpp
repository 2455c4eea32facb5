// A folder and a table with Chinese names, chosen in the file dialog as a user types them, then
// shown by "Table" and by "Query"; the caption shows the table's base name. Run once in each
// system code page.
#include "CommandsWindow.h"

#include "CodePageText.h"
#include "SysCodePage.h"

#include <QDir>
#include <QFile>

namespace {

using ChinesePaths = CommandsWindow;

const std::vector<AnsiString> kFour = {"first", "second", "third", "fourth"};
// 表格資料 and 論文, as the file system names them.
const std::string kFolder = "\xE8\xA1\xA8\xE6\xA0\xBC\xE8\xB3\x87\xE6\x96\x99";
const std::string kTable = "\xE8\xAB\x96\xE6\x96\x87";

}  // namespace

TEST_F(ChinesePaths, ATableInAChineseFolderOpensAndNamesTheWindow) {
    ASSERT_TRUE(GetACP() == 936 || GetACP() == 950);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(Outside(kFolder)))));
    const std::string path = Outside(kFolder + "/" + kTable + ".dbf");
    MakeTable(path, kFour);
    Choose(path);
    EXPECT_EQ(ToUnicode(form->Caption()), QString::fromUtf8(kTable));
    EXPECT_EQ(ToUnicode(TableBaseName), QString::fromUtf8(kTable));
    Press(form->Button4);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(form->TableMain->Active());
    EXPECT_EQ(GridRows(), 4);
    EXPECT_EQ(CurrentLwtm(form->TableMain), "first");
}

TEST_F(ChinesePaths, ATableWithAChineseNameInTheAliasFolderShowsThroughTheQuery) {
    MakeTable(InAlias(kTable + ".dbf"), kFour);
    Choose(InAlias(kTable + ".dbf"));
    EXPECT_EQ(ToUnicode(form->Caption()), QString::fromUtf8(kTable));
    Press(form->Button2);
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_TRUE(form->QueryPaper->Active());
    EXPECT_EQ(form->Label2->Caption(), "Query");
    EXPECT_EQ(GridRows(), 4);
    form->QueryPaper->Last();
    EXPECT_EQ(CurrentLwtm(form->QueryPaper), "fourth");
}
