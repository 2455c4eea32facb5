// A table whose file another program replaces while it is open (a new file renamed over it,
// as a converter that takes no locks would) or removes: every write, lock and refresh is
// refused with a message that says so, and neither the new file nor the old one is touched.
#include "DbfTable.h"
#include "EngineErrors.h"
#include "MessageOf.h"
#include "Files.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace testsupport;
using testsupport::messageOf;

namespace {

const std::vector<TFieldSpec> kFields = {{"ID", 'N', 6}, {"LWTM", 'C', 40}, {"NOTES", 'M', 10}};

std::string Table(const std::string& text) {
    return TableBytes(
        kFields, {RecordBytes(kFields, {"1", text, ""}), RecordBytes(kFields, {"2", "second", ""})}, 0x83);
}

std::string Memo() { return MemoHeader(TMemoKind::DBase3, 512); }

// Replaces `path` with `bytes` as a converter does: a new file beside it, renamed over it.
void ReplaceByRename(const std::string& path, const std::string& bytes) {
    WriteFile(path + ".new", bytes);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

struct TWrite {
    const char* what;
    std::function<void(TDbfTable&)> write;
};

const std::vector<TWrite>& Writes() {
    static const std::vector<TWrite> writes = {
        {"edit",
         [](TDbfTable& t) {
             TDbfRecord r = t.LoadRecord(0);
             t.SetFieldText(r, 1, "typed");
             t.WriteRecord(0, r);
         }},
        {"edit with a memo",
         [](TDbfTable& t) {
             TDbfRecord r = t.LoadRecord(0);
             t.SetFieldText(r, 2, "a memo");
             t.WriteRecord(0, r);
         }},
        {"append", [](TDbfTable& t) { t.AppendRecord(t.NewRecord()); }},
        {"delete", [](TDbfTable& t) { t.DeleteRecord(1); }},
        {"lock for editing", [](TDbfTable& t) { t.LockRecord(0); }},
        {"refresh", [](TDbfTable& t) { t.Refresh(); }},
    };
    return writes;
}

TEST(Replaced, EveryWriteToAReplacedTableIsRefusedAndNothingIsLost) {
    for (const char* replaced : {"table", "memo"}) {
        for (const TWrite& w : Writes()) {
            SCOPED_TRACE(std::string(w.what) + ", " + replaced + " replaced");
            TTempDir dir;
            const std::string path = dir.File("paper.dbf"), memo = dir.File("paper.dbt");
            WriteFile(path, Table("old"));
            WriteFile(memo, Memo());
            auto table = TDbfTable::Open(path);
            // The old files stay reachable through links, to see that nothing reached them.
            ASSERT_EQ(::link(path.c_str(), dir.File("old.dbf").c_str()), 0);
            ASSERT_EQ(::link(memo.c_str(), dir.File("old.dbt").c_str()), 0);
            const bool table_ = std::string(replaced) == "table";
            if (table_)
                ReplaceByRename(path, Table("new"));
            else
                ReplaceByRename(memo, Memo());
            const std::string message = messageOf([&] { w.write(*table); });
            EXPECT_EQ(message, table_ ? path + " was replaced by another program; reopen it"
                                      : memo + " was replaced by another program; reopen the table");
            EXPECT_THROW(w.write(*table), ETableReplaced);
            EXPECT_EQ(ReadFile(path), table_ ? Table("new") : Table("old"));
            EXPECT_EQ(ReadFile(memo), Memo());
            EXPECT_EQ(ReadFile(dir.File("old.dbf")), Table("old"));
            EXPECT_EQ(ReadFile(dir.File("old.dbt")), Memo());
            // Reopened, it works on the new file.
            table = TDbfTable::Open(path);
            EXPECT_NO_THROW(w.write(*table));
        }
    }
}

TEST(Replaced, AWriteToARemovedTableIsRefused) {
    TTempDir dir;
    const std::string path = dir.File("paper.dbf");
    WriteFile(path, Table("old"));
    WriteFile(dir.File("paper.dbt"), Memo());
    auto table = TDbfTable::Open(path);
    ASSERT_EQ(std::rename(path.c_str(), dir.File("moved.dbf").c_str()), 0);
    EXPECT_EQ(messageOf([&] { table->AppendRecord(table->NewRecord()); }),
              path + " was removed or moved by another program; reopen it");
    EXPECT_EQ(ReadFile(dir.File("moved.dbf")), Table("old"));
}

}  // namespace
