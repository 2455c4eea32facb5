// Two processes writing memos at once, one editing records, the other editing others and
// appending records with memos: every memo reads back exactly as its last writer wrote it,
// by this engine, by python3-dbfread and by python3-dbf. Also two opens in one process.
#include "DbfTable.h"
#include "Files.h"
#include "Process.h"
#include "Python.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace testsupport;

namespace {

const std::vector<TFieldSpec> kFields = {{"ID", 'N', 6}, {"NOTES", 'M', 10}};
constexpr int kRecords = 40;  // records 0..19 belong to writer A, 20..39 to writer B
constexpr int kWrites = 300;  // per writer

// A memo text unique to a record and a version, of one to three 512-byte blocks.
std::string Memo(int id, int version) {
    std::string text = "id " + std::to_string(id) + " version " + std::to_string(version) + " ";
    const std::size_t length = 100 + static_cast<std::size_t>((id * 131 + version * 71) % 1200);
    while (text.size() < length) text += static_cast<char>('a' + (id + version + text.size()) % 26);
    return text;
}

// What each writer does, step by step, so that the expected end state can be worked out.
struct TStep {
    bool append;
    int id;       // the record edited, or the ID of the appended one
    int version;  // the memo's version
};
std::vector<TStep> Steps(char writer) {
    std::vector<TStep> steps;
    int appended = 0;
    for (int k = 0; k < kWrites; ++k) {
        if (writer == 'B' && k % 3 == 2)
            steps.push_back({true, kRecords + appended++, k});
        else
            steps.push_back({false, (writer == 'A' ? 0 : kRecords / 2) + k % (kRecords / 2), k});
    }
    return steps;
}

// The memo every record should end with, by record number (appended records follow the
// first kRecords in the order writer B appended them).
std::map<int, std::string> Expected() {
    std::map<int, std::string> memos;
    for (int id = 0; id < kRecords; ++id) memos[id] = Memo(id, -1);
    for (char writer : {'A', 'B'})
        for (const TStep& s : Steps(writer)) memos[s.id] = Memo(s.id, s.version);
    return memos;
}

// Writes the step's memo and reads it back at once; false when what comes back differs.
bool Write(TDbfTable& table, const TStep& step) {
    std::uint32_t at = static_cast<std::uint32_t>(step.id);
    if (step.append) {
        TDbfRecord r = table.NewRecord();
        table.SetFieldText(r, 0, std::to_string(step.id));
        table.SetFieldText(r, 1, Memo(step.id, step.version));
        at = table.AppendRecord(r);
    } else {
        TDbfRecord r = table.LoadRecord(at);
        table.SetFieldText(r, 1, Memo(step.id, step.version));
        table.WriteRecord(at, r);
    }
    table.Refresh();  // read from the file, not from what this object holds
    return table.FieldText(table.Record(at), 1) == Memo(step.id, step.version);
}

std::string MakeTable(const TTempDir& dir) {
    const std::string path = dir.File("paper.dbf");
    WriteFile(dir.File("paper.dbt"), MemoHeader(TMemoKind::DBase3, 512));
    WriteFile(path, TableBytes(kFields, {}, 0x83));
    auto table = TDbfTable::Open(path);
    for (int id = 0; id < kRecords; ++id) {
        TDbfRecord r = table->NewRecord();
        table->SetFieldText(r, 0, std::to_string(id));
        table->SetFieldText(r, 1, Memo(id, -1));
        table->AppendRecord(r);
    }
    return path;
}

void ExpectEveryMemo(const std::string& path) {
    const std::map<int, std::string> expected = Expected();
    auto table = TDbfTable::Open(path);
    ASSERT_EQ(table->RecordCount(), expected.size());
    for (std::uint32_t i = 0; i < table->RecordCount(); ++i) {
        const std::string_view record = table->Record(i);
        const int id = std::stoi(table->FieldText(record, 0));
        ASSERT_EQ(table->FieldText(record, 1), expected.at(id)) << "record " << i << ", ID " << id;
    }
    if (!PythonHas("dbf") || !PythonHas("dbfread")) return;
    for (const TPythonReader reader : {TPythonReader::Dbfread, TPythonReader::Dbf}) {
        SCOPED_TRACE(reader == TPythonReader::Dbf ? "as python3-dbf reads it"
                                                  : "as python3-dbfread reads it");
        const TPythonRead read = ReadWithPython(path, reader);
        ASSERT_EQ(read.records.size(), expected.size());
        for (const std::vector<std::string>& record : read.records) {
            ASSERT_EQ(record.size(), 2u);
            const int id = std::stoi(record[0]);
            ASSERT_EQ(record[1], expected.at(id)) << "ID " << id;
        }
    }
}

TEST(MemoConcurrency, TwoProcessesWritingMemosAtOnceKeepEveryMemo) {
    TTempDir dir;
    const std::string path = MakeTable(dir);
    TPipe go;
    std::vector<std::unique_ptr<TChildProcess>> writers;
    for (char writer : {'A', 'B'}) {
        writers.push_back(std::make_unique<TChildProcess>([&, writer] {
            auto table = TDbfTable::Open(path);
            if (!go.Receive()) return false;  // the two start together
            bool good = true;
            for (const TStep& step : Steps(writer)) {
                if (!Write(*table, step)) {
                    std::fprintf(stderr, "writer %c: the memo of ID %d read back wrong\n", writer, step.id);
                    good = false;
                }
            }
            return good;
        }));
    }
    ASSERT_TRUE(go.Send() && go.Send());
    for (const auto& writer : writers)
        EXPECT_TRUE(writer->Wait().ExitedWith(0))
            << "a writer failed (see above): " << writer->Wait().Describe();
    ExpectEveryMemo(path);
}

TEST(MemoConcurrency, TwoOpensInOneProcessTakeTurns) {
    TTempDir dir;
    const std::string path = MakeTable(dir);
    auto a = TDbfTable::Open(path);
    auto b = TDbfTable::Open(path);
    const std::vector<TStep> stepsA = Steps('A'), stepsB = Steps('B');
    for (std::size_t k = 0; k < stepsA.size(); ++k) {
        ASSERT_TRUE(Write(*a, stepsA[k])) << "ID " << stepsA[k].id;
        ASSERT_TRUE(Write(*b, stepsB[k])) << "ID " << stepsB[k].id;
    }
    ExpectEveryMemo(path);
}

}  // namespace
