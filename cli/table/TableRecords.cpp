/*
 * Rewrites a table file in three steps: the header with one byte changed, the records, then
 * whatever follows them. The records are cut into stretches that workers draw from a shared
 * counter, each worker with its own buffer, converter clone and report. The reports are merged
 * once the workers are done, so the counter and the job's atomics and bound are what they share
 * while running.
 */
#include "table/TableRecords.h"

#include "Exception.h"
#include "run/Workers.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr std::size_t kStretchBytes = 1u << 18;  // what one worker reads, converts and writes at once
constexpr std::size_t kCopyBytes = 1u << 20;
constexpr std::uint64_t kLanguageDriverAt = 29;

// Copies the table file's bytes [from, to) to the same offsets of `out`.
void CopyBytes(const TDbfTable& table, std::uint64_t from, std::uint64_t to, Output& out) {
    // When `from` is not below `to`, the loop does not run and nothing is copied, whatever size
    // the buffer got.
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBytes, to - from)), '\0');
    for (std::uint64_t at = from; at < to;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - at));
        const std::size_t got = table.ReadBytes(at, buffer.data(), want);
        if (got != want) throw Exception(table.Name() + ": the file was cut short while it was converted.");
        out.WriteAt(buffer.data(), got, at);
        at += got;
    }
}

// The C text of a field: its bytes up to the first zero byte, as dBASE readers take it.
std::size_t FieldTextLength(const char* field, std::size_t width) {
    // Gives the full width when there is no zero byte, and 0 when the field starts with one. With
    // a zero at index 4 of a 10-byte field the result is 4, and the six bytes from there on stay
    // untouched.
    const void* zero = std::memchr(field, '\0', width);
    return zero == nullptr ? width : static_cast<std::size_t>(static_cast<const char*>(zero) - field);
}

// Good for one Run only: next_ is never set back, so a second Run would not start from the first
// record.
class TWorkers {
public:
    TWorkers(const TRecordsJob& job, Output& out) : job_(job), out_(out) {
        const TDbfTable& t = *job.table;
        // Records of 100 bytes give 262144 / 100 = 2621 to a stretch, and 5000 of them round up to
        // 2 stretches. A record longer than kStretchBytes still gets a stretch of its own, which
        // also keeps the next division from dividing by zero.
        perStretch_ = std::max<std::size_t>(1, kStretchBytes / t.RecordLength());
        stretches_ = (t.RecordCount() + perStretch_ - 1) / perStretch_;
    }

    TTableReport Run() {
        // No more workers than stretches: 3 stretches with 8 threads allowed start 3. An empty
        // table still starts one, which finds no stretch and returns; a thread count of 0 is taken
        // as 1.
        const unsigned n =
            static_cast<unsigned>(std::clamp<std::uint64_t>(stretches_, 1, std::max(1u, job_.threads)));
        std::vector<TTableReport> reports(n);
        // Each worker fills only its own element of `reports`, so the counting needs no lock.
        workers_.Run(n, [this, &reports](unsigned member) { Work(reports[member]); });
        TTableReport all;
        for (const TTableReport& r : reports) all.Merge(r);
        return all;
    }

private:
    bool Stopped() const { return workers_.Stopped() || (job_.stop != nullptr && job_.stop->load()); }

    void Work(TTableReport& report) {
        const TDbfTable& t = *job_.table;
        const std::size_t length = t.RecordLength();
        const std::vector<TDbfField>& fields = t.Fields();
        const auto converter = job_.converter->Clone();
        // Parallel to job_.fields when counting, but empty otherwise, so it must not be indexed
        // without job_.count.
        std::vector<TFieldReport*> slots;  // the report of each of job_.fields
        if (job_.count)
            for (std::size_t index : job_.fields) slots.push_back(&report.fields[index]);
        std::string buffer(perStretch_ * length, '\0');
        for (;;) {
            // The atomic add gives each stretch to exactly one worker. A stretch drawn after a
            // stop is dropped unconverted.
            const std::uint64_t stretch = next_.fetch_add(1);
            if (stretch >= stretches_ || Stopped()) return;
            const std::uint64_t first = stretch * perStretch_;
            // Record numbers start at 1, hence first + 1. Returning, not skipping, is right
            // because every stretch drawn later starts at a higher record.
            if (job_.bound != nullptr && job_.bound->Past(first + 1)) return;  // stretches come in order
            const std::size_t count =
                static_cast<std::size_t>(std::min<std::uint64_t>(perStretch_, t.RecordCount() - first));
            t.ReadRecords(first, count, buffer.data());
            for (std::size_t r = 0; r < count; ++r) {
                char* record = buffer.data() + r * length;
                // The first byte of a record is its deletion flag; a deleted record is counted
                // here and converted like the others.
                report.deleted += record[0] == '*';
                for (std::size_t k = 0; k < job_.fields.size(); ++k) {
                    const TDbfField& f = fields[job_.fields[k]];
                    char* text = record + f.offset;
                    const std::size_t n = FieldTextLength(text, f.width);
                    if (!job_.count) {
                        converter->Convert(text, n, true, nullptr);
                        continue;
                    }
                    cvconvert::Findings met(job_.keep);
                    converter->Convert(text, n, true, &met);
                    slots[k]->Add(first + r + 1, met.tally());
                    report.Place(met, first + r + 1, job_.fields[k]);
                    // Only blank or passed findings move the bound; other tallies do not end a
                    // strict run early.
                    if (job_.bound != nullptr && (met.tally().blank != 0 || met.tally().passed != 0))
                        job_.bound->Met(first + r + 1);
                }
            }
            // Stretches cover separate byte ranges, so workers may finish and write them in any
            // order.
            out_.WriteAt(buffer.data(), count * length, t.RecordOffset(first));
            out_.StartWriteback(t.RecordOffset(first), count * length);
            report.records += count;
            if (job_.done != nullptr) job_.done->fetch_add(count, std::memory_order_relaxed);
        }
    }

    const TRecordsJob& job_;
    Output& out_;
    std::size_t perStretch_ = 1;
    std::uint64_t stretches_ = 0;
    std::atomic<std::uint64_t> next_{0};
    Workers workers_;
};

}  // namespace

TTableReport ConvertRecords(const TRecordsJob& job, Output& out) {
    const TDbfTable& t = *job.table;
    std::string header(t.HeaderLength(), '\0');
    if (t.ReadBytes(0, header.data(), header.size()) != header.size())
        throw Exception(t.Name() + ": the header was cut short while it was converted.");
    header[kLanguageDriverAt] = static_cast<char>(job.languageDriver);
    out.WriteAt(header.data(), header.size(), 0);

    TTableReport report = TWorkers(job, out).Run();
    // Reached only when no worker raised; it keeps the bytes after the last record, such as an
    // end-of-file mark.
    CopyBytes(t, t.RecordOffset(t.RecordCount()), t.FileSize(), out);
    return report;
}
