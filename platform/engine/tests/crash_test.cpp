// A process killed with SIGKILL at an arbitrary moment during a run of appends and edits
// (memos included) leaves a table that opens with every posted record intact.
#include "DbfTable.h"
#include "Files.h"
#include "Process.h"
#include "TableFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <random>
#include <unistd.h>

using namespace testsupport;

namespace {

const std::vector<TFieldSpec> kFields = {
    {"ID", 'N', 8}, {"VERSION", 'N', 6}, {"LWTM", 'C', 200}, {"NOTES", 'M', 10}};

std::string Text(int id, int version) {
    // GB2312 bytes and digits, different for every id and version.
    std::string s;
    for (int k = 0; k < 20 + (id * 7 + version) % 70; ++k)
        s += k % 2 ? "\xD6\xD0" : std::to_string((id + version + k) % 10);
    return s;
}
std::string Memo(int id, int version) {
    return std::string(300 + id % 900, 'a' + (id + version) % 26) + Text(id, version);
}

struct TPosted {
    int id, version;
    int done;  // 0: about to be written; 1: the write returned
};

void Report(TPipe& report, TPosted p) {
    if (!report.SendValue(p)) ::_exit(2);
}

// The child: appends records and edits earlier ones, reporting each on `report` before it
// starts the write and again after the write returned; it runs until it is killed.
[[noreturn]] void Writer(const std::string& path, TPipe& report, unsigned seed) {
    auto table = TDbfTable::Open(path);
    std::mt19937 random(seed);
    int next = 0;
    for (;;) {
        if (next > 0 && random() % 3 == 0) {
            const int id = static_cast<int>(random() % static_cast<unsigned>(next));
            const int version = static_cast<int>(random() % 100000);
            TDbfRecord r = table->LoadRecord(static_cast<std::uint32_t>(id));
            table->SetFieldText(r, 1, std::to_string(version));
            table->SetFieldText(r, 2, Text(id, version));
            table->SetFieldText(r, 3, Memo(id, version));
            Report(report, {id, version, 0});
            table->WriteRecord(static_cast<std::uint32_t>(id), r);
            Report(report, {id, version, 1});
        } else {
            TDbfRecord r = table->NewRecord();
            table->SetFieldText(r, 0, std::to_string(next));
            table->SetFieldText(r, 1, "0");
            table->SetFieldText(r, 2, Text(next, 0));
            table->SetFieldText(r, 3, Memo(next, 0));
            Report(report, {next, 0, 0});
            if (table->AppendRecord(r) != static_cast<std::uint32_t>(next)) ::_exit(3);
            Report(report, {next, 0, 1});
            ++next;
        }
    }
}

TEST(Crash, AKilledWriterLeavesEveryPostedRecordIntact) {
    std::mt19937 random(20240131);
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TTempDir dir;
        const std::string path = dir.File("paper.dbf");
        WriteFile(path, TableBytes(kFields, {}, 0x83));
        WriteFile(dir.File("paper.dbt"), MemoHeader(TMemoKind::DBase3, 512));

        TPipe reports;
        TChildProcess writer([&] {
            reports.CloseReadEnd();
            Writer(path, reports, static_cast<unsigned>(round));
        });
        reports.CloseWriteEnd();
        // What the writer reported as posted, and the write it had started and not seen
        // return (at most one).
        std::map<int, int> posted;  // id -> last posted version
        TPosted inFlight{};         // when haveInFlight
        bool haveInFlight = false;
        const auto take = [&](const TPosted& p) {
            haveInFlight = !p.done;
            if (p.done)
                posted[p.id] = p.version;
            else
                inFlight = p;
        };
        // The kill comes at a random moment after its first posted write: after a random
        // number of its reports, taken as fast as it sends them, so that it never waits for
        // the pipe, and a spin of the processor of a random length past the last one.
        TPosted p{};
        const unsigned wanted = 1 + random() % 4000;
        for (unsigned seen = 0; (posted.empty() || seen < wanted) && reports.ReceiveValue(p); ++seen) take(p);
        ASSERT_FALSE(posted.empty()) << "the writer posted nothing";
        volatile unsigned sink = 0;
        for (unsigned spins = random() % (1u << 20); spins > 0; --spins) sink = sink + 1;
        const TChildEnd end = writer.Kill(SIGKILL);
        ASSERT_EQ(end.signal, SIGKILL) << "the writer stopped by itself: " << end.Describe();
        while (reports.ReceiveValue(p)) take(p);
        RecordProperty("posted" + std::to_string(round), static_cast<int>(posted.size()));

        auto table = TDbfTable::Open(path);
        const bool appending = haveInFlight && posted.count(inFlight.id) == 0;
        ASSERT_GE(table->RecordCount(), posted.size());
        ASSERT_LE(table->RecordCount(), posted.size() + (appending ? 1 : 0))
            << "at most the append in flight";
        for (const auto& [id, version] : posted) {
            std::string_view record = table->Record(static_cast<std::uint32_t>(id));
            ASSERT_EQ(table->FieldText(record, 0), std::to_string(id));
            // The last posted version, or the edit in flight if it landed: never an older one.
            const int stored = std::stoi(table->FieldText(record, 1));
            const bool landedInFlight = haveInFlight && inFlight.id == id && inFlight.version == stored;
            ASSERT_TRUE(stored == version || landedInFlight)
                << "record " << id << " holds version " << stored << ", the last posted was " << version;
            ASSERT_EQ(table->FieldText(record, 2), Text(id, stored)) << "record " << id;
            ASSERT_EQ(table->FieldText(record, 3), Memo(id, stored)) << "record " << id;
        }
    }
}

}  // namespace
