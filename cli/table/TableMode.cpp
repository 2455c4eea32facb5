#include "table/TableMode.h"

#include "table/CodePageMarks.h"
#include "options/ConverterChoice.h"
#include "DbfTable.h"
#include "EngineErrors.h"
#include "io/InputFile.h"
#include "io/OutputFile.h"
#include "table/ProgressLine.h"
#include "report/Report.h"
#include "io/SameFile.h"
#include "table/TableFiles.h"
#include "table/TableMemos.h"
#include "table/TableRecords.h"
#include "run/Workers.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr unsigned kMostThreads = 8;  // past this the disk, not the conversion, sets the pace

std::string Hex(std::uint8_t b) {
    char s[8];
    std::snprintf(s, sizeof s, "0x%02X", b);
    return s;
}

void Warn(const AnsiString& message) { std::fprintf(stderr, "cvconv: warning: %s\n", message.c_str()); }

// The fields to convert, each list in the table's order.
struct TChosenFields {
    std::vector<std::size_t> text;  // C
    std::vector<std::size_t> memo;  // M
};

TChosenFields ChooseFields(const TDbfTable& table, const std::vector<AnsiString>& names) {
    const std::vector<TDbfField>& fields = table.Fields();
    std::vector<bool> chosen(fields.size(), names.empty());
    for (const AnsiString& name : names) {
        const int i = table.FieldIndex(name);
        if (i < 0) throw UsageError("--fields: " + name + " is not a field of " + table.Name(), false);
        if (fields[i].type != 'C' && fields[i].type != 'M')
            throw UsageError("--fields: " + name + " is not a character or memo field of " + table.Name() +
                                 " (its type is " + fields[i].type + ")",
                             false);
        chosen[i] = true;
    }
    TChosenFields c;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!chosen[i]) continue;
        if (fields[i].type == 'C') c.text.push_back(i);
        if (fields[i].type == 'M') c.memo.push_back(i);
    }
    return c;
}

void RefuseVisualFoxPro(const TDbfTable& table) {
    const std::uint8_t v = table.Version();
    if (v == 0x30 || v == 0x31 || v == 0x32)
        throw Exception(table.Name() + ": a Visual FoxPro table (version byte " + Hex(v) +
                        ") is not converted: its character fields may hold binary data.");
}

// The files to write: beside the output table, named after it, for each file of the input.
TTableFiles OutputFiles(const TableJob& job, const TTableFiles& in, const TDbfTable& table) {
    if (!job.output) return in;
    TTableFiles out{*job.output, std::nullopt, std::nullopt};
    if (in.memo) {
        const bool foxPro = table.Memo()->Kind() == TMemoFile::TKind::FoxPro;
        out.memo = OutputCompanion(out.table, foxPro ? ".fpt" : ".dbt");
    }
    if (in.cpg) out.cpg = OutputCompanion(out.table, ".cpg");
    return out;
}

// Refuses outputs that would overwrite an input, or each other, or are no regular files.
void RefuseBadOutputs(const TTableFiles& in, const TTableFiles& out) {
    std::vector<AnsiString> inputs{in.table};
    if (in.memo) inputs.push_back(*in.memo);
    if (in.cpg) inputs.push_back(*in.cpg);
    struct stat st {};
    if (stat(out.table.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw UsageError(out.table + ": not a regular file; a table is written to a file", false);
    for (const std::optional<AnsiString>& o : {std::optional<AnsiString>(out.table), out.memo, out.cpg})
        if (o) RefuseOutputAmongInputs(o, inputs);
    if (out.memo && *out.memo == out.table)
        throw UsageError(out.table + ": the table would be its own memo file; name the output .dbf", false);
}

// The bytes of a small file whole.
std::string ReadWhole(const AnsiString& path) {
    InputFile in(path);
    std::string bytes;
    char buffer[4096];
    while (const std::size_t n = in.Read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
}

std::uint8_t OutputLanguageDriver(const TDbfTable& table, cvscan::Direction direction) {
    const std::uint8_t driver = table.LanguageDriver();
    if (const auto converted = ConvertedLanguageDriver(direction, driver)) return *converted;
    const char* source = direction == cvscan::Direction::GBtoBIG5 ? "GB2312/GBK" : "Big5";
    Warn(table.Name() + ": language driver " + Hex(driver) +
         (driver == 0 ? " names no code page" : " is not a " + std::string(source) + " one") +
         "; kept as it is");
    return driver;
}

std::string OutputCodePageText(const AnsiString& cpg, cvscan::Direction direction) {
    const std::string text = ReadWhole(cpg);
    if (auto converted = ConvertedCodePageName(direction, text)) return *converted;
    const char* source = direction == cvscan::Direction::GBtoBIG5 ? "GB2312/GBK" : "Big5";
    Warn(cpg + ": does not name a " + std::string(source) + " code page; kept as it is");
    return text;
}

// Writes the converted table to `tableOut` and its memo file to `memoOut` (when the table has
// one): the two side by side, the records on -j threads (by default as many as pay, at
// most kMostThreads). Shows the progress line while it works.
TTableReport ConvertFiles(const Options& options, const TableJob& job, const TDbfTable& table,
                          const TChosenFields& chosen, std::uint8_t driver, Output& tableOut,
                          std::optional<Output>& memoOut) {
    const auto converter = MakeConverter(options);
    const bool count = options.accounting != Accounting::None;
    const std::size_t keep = options.accounting >= Accounting::Places ? TFirstFindings::kKept : 0;
    TFindingBound bound;
    TFindingBound* strict = options.accounting == Accounting::Strict ? &bound : nullptr;
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> done{0};
    std::optional<TProgressLine> progress;
    if (!job.quiet && WantProgressLine(table.FileSize()))
        progress.emplace(table.Name(), table.RecordCount(), done);

    const TRecordsJob records{&table, chosen.text, driver, converter.get(),
                              count,  keep,        strict, ThreadCount(options.jobs, kMostThreads),
                              &done,  &stop};
    if (!memoOut) return ConvertRecords(records, tableOut);
    const auto memoConverter = converter->Clone();
    TTableReport report;
    TTableReport memos;
    Workers passes([&stop] { stop.store(true); });  // a failed pass stops the other
    passes.Run(2, [&](unsigned pass) {
        if (pass == 0)
            report = ConvertRecords(records, tableOut);
        else
            memos = ConvertMemos({&table, chosen.memo, memoConverter.get(), count, keep, strict, &stop},
                                 *memoOut);
    });
    report.Merge(memos);
    return report;
}

}  // namespace

void RunTableMode(const Options& options, const TableJob& job) {
    const AnsiString& input = job.table;
    const auto table = TDbfTable::Open(input, TDbfTable::TMode::ReadOnly);
    RefuseVisualFoxPro(*table);
    const TChosenFields chosen = ChooseFields(*table, job.fields);
    const TTableFiles in{input,
                         table->Memo() ? std::optional<AnsiString>(table->Memo()->Name()) : std::nullopt,
                         FindCodePageFile(input)};
    const TTableFiles out = OutputFiles(job, in, *table);
    if (job.output) RefuseBadOutputs(in, out);
    try {
        table->LockTable();
    } catch (const ERecordLocked& e) {
        throw Exception(input + ": " + e.Message());
    }

    const std::uint8_t driver = OutputLanguageDriver(*table, options.direction);
    std::optional<std::string> cpgText;
    if (in.cpg) cpgText = OutputCodePageText(*in.cpg, options.direction);
    for (const AnsiString& index : FindIndexFiles(input))
        Warn(index + ": index files are not converted; rebuild the table's indexes before using them");

    // The temporaries, in the order they are put in place: memo file, .cpg, table.
    std::optional<Output> memoOut, cpgOut;
    if (out.memo) memoOut.emplace(*out.memo);
    if (out.cpg) cpgOut.emplace(*out.cpg);
    Output tableOut(out.table);
    if (cpgOut) cpgOut->Write(cpgText->data(), cpgText->size());

    const TTableReport report = ConvertFiles(options, job, *table, chosen, driver, tableOut, memoOut);
    std::optional<Report> account;
    if (options.accounting >= Accounting::Places) account.emplace(options.direction);
    if (options.accounting == Accounting::Strict)
        if (const TPlacedFinding* first = report.Earliest())
            throw Exception(account->StrictMessage(first->finding, PlaceOf(*table, *first)));

    std::vector<Output*> commit;
    if (memoOut) commit.push_back(&*memoOut);
    if (cpgOut) commit.push_back(&*cpgOut);
    commit.push_back(&tableOut);
    Output::CommitInOrder(commit);
    table->UnlockTable();
    if (!job.quiet) std::fputs(FormatSummary(*table, out.table, options.direction, report).c_str(), stderr);
    if (options.report) {
        for (const TFirstFindings* kind : {&report.blank, &report.passed})
            for (const TPlacedFinding& placed : kind->kept)
                account->Place(placed.finding, PlaceOf(*table, placed));
        std::fputs(account->Summary(report.Total()).c_str(), stderr);
    }
}
