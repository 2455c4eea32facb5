#include "table/TableMode.h"

#include "DbfTable.h"
#include "EngineErrors.h"
#include "TableCommit.h"
#include "io/InputFile.h"
#include "io/OutputFile.h"
#include "io/ProbePoint.h"
#include "io/SameFile.h"
#include "options/ConverterChoice.h"
#include "report/AccountText.h"
#include "report/Words.h"
#include "run/RangeScheduler.h"
#include "table/CodePageMarks.h"
#include "table/ProgressLine.h"
#include "table/TableFiles.h"
#include "table/TableOutputs.h"
#include "table/TableRefusals.h"
#include "table/TableSample.h"
#include "table/TableSummary.h"
#include "table/TableWork.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr unsigned kMostThreads = 8;  // past this the disk, not the conversion, sets the pace

void Warn(const AnsiString& message) { std::fprintf(stderr, "cvconv: warning: %s\n", message.c_str()); }

// Whether field `f` is one that table mode converts: a character or memo field that holds
// text (not one of Visual FoxPro's binary fields, which are copied as they are).
bool IsTextField(const TDbfField& f) { return (f.type == 'C' || f.type == 'M') && !f.Binary(); }

ChosenFields ChooseFields(const TDbfTable& table, const std::vector<AnsiString>& names) {
    const std::vector<TDbfField>& fields = table.Fields();
    std::vector<bool> chosen(fields.size(), false);
    for (std::size_t i = 0; i < fields.size() && names.empty(); ++i) chosen[i] = IsTextField(fields[i]);
    for (const AnsiString& name : names) {
        const int i = table.FieldIndex(name);
        if (i < 0) throw UsageError("--fields: " + name + " is not a field of " + table.Name(), false);
        if (fields[i].type != 'C' && fields[i].type != 'M')
            throw UsageError("--fields: " + name + " is not a character or memo field of " + table.Name() +
                                 " (its type is " + fields[i].type + ")",
                             false);
        if (!IsTextField(fields[i]))
            throw UsageError("--fields: " + name + " is a binary field of " + table.Name() +
                                 " (NOCPTRANS); its bytes are copied as they are",
                             false);
        chosen[i] = true;
    }
    ChosenFields c;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!chosen[i]) continue;
        if (fields[i].type == 'C') c.text.push_back(i);
        if (fields[i].type == 'M') c.memo.push_back(i);
    }
    return c;
}

// Visual FoxPro's varchar fields keep the length of a shorter text in their last byte, marked
// by a bit of _NullFlags: they are copied as they are, and said so.
void WarnOfVarcharFields(const TDbfTable& table) {
    for (const TDbfField& f : table.Fields())
        if (f.visualFoxPro && f.type == 'V' && !f.Binary())
            Warn(table.Name() + ": field " + f.name +
                 " is a varchar (V) field, which is not converted; its bytes are copied as they are");
}

// The files to write: beside the output table, named after it, for each file of the input.
TableFiles OutputFiles(const TableJob& job, const TableFiles& in, const TDbfTable& table) {
    if (!job.output) return in;
    TableFiles out{*job.output, std::nullopt, std::nullopt};
    if (in.memo) {
        const bool foxPro = table.Memo()->Kind() == TMemoFile::TKind::FoxPro;
        out.memo = OutputCompanion(out.table, foxPro ? ".fpt" : ".dbt");
    }
    if (in.cpg) out.cpg = OutputCompanion(out.table, ".cpg");
    return out;
}

// Refuses outputs that would overwrite an input, or each other, or are no regular files.
void RefuseBadOutputs(const TableFiles& in, const TableFiles& out) {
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

const char* SourceCodePages(cvscan::Direction direction) {
    return direction == cvscan::Direction::GBtoBIG5 ? "GB2312/GBK" : "Big5";
}

std::uint8_t OutputLanguageDriver(const TDbfTable& table, cvscan::Direction direction) {
    const std::uint8_t driver = table.LanguageDriver();
    if (const auto converted = ConvertedLanguageDriver(direction, driver)) return *converted;
    Warn(table.Name() + ": language driver " + HexValue(driver) +
         (driver == 0 ? " names no code page"
                      : " is not a " + std::string(SourceCodePages(direction)) + " one") +
         "; kept as it is");
    return driver;
}

std::string OutputCodePageText(const AnsiString& cpg, const std::string& text, cvscan::Direction direction) {
    if (auto converted = ConvertedCodePageName(direction, text)) return *converted;
    Warn(cpg + ": does not name a " + std::string(SourceCodePages(direction)) + " code page; kept as it is");
    return text;
}

// The table to convert, held as the job needs: for -o, open as any reader has it (shared);
// for --in-place, exclusively, before anything of it is read, so that no other program has it
// open while its files are replaced, and through symbolic links the file itself (the files it
// leads to are replaced, the links kept).
std::unique_ptr<TDbfTable> OpenInput(const TableJob& job, const Options& options) {
    if (job.output) return TDbfTable::Open(job.table, TDbfTable::TMode::ReadOnly);
    const AnsiString table = FileToReplace(job.table);
    if (!options.force) RefuseReadOnly({table});
    return TDbfTable::OpenForReplacing(table);
}

// The files of `out`, through symbolic links: those that exist will be replaced.
std::vector<AnsiString> Replaced(const TableFiles& out) {
    std::vector<AnsiString> files;
    for (const std::optional<AnsiString>& f : {std::optional<AnsiString>(out.table), out.memo, out.cpg})
        if (f) files.push_back(FileToReplace(*f));
    return files;
}

}  // namespace

void RunTableMode(const Options& options, const TableJob& job) {
    const auto table = OpenInput(job, options);
    const AnsiString& input = table->Name();
    const ChosenFields chosen = ChooseFields(*table, job.fields);
    const TableFiles in{input,
                        table->Memo() ? std::optional<AnsiString>(table->Memo()->Name()) : std::nullopt,
                        FindCodePageFile(input)};
    const TableFiles out = OutputFiles(job, in, *table);
    if (job.output)
        RefuseBadOutputs(in, out);
    else if (!options.force)
        RefuseReadOnly(Replaced(out));
    ProbePoint("table-lock");
    try {
        table->LockTable();
    } catch (const ERecordLocked& e) {
        throw Exception(input + ": " + e.Message());
    }
    if (!options.force) RefuseForeignTable(*table, chosen, options.direction);
    WarnOfVarcharFields(*table);

    const TableMarks marks{table->LanguageDriver(), in.cpg,
                           in.cpg ? std::optional<std::string>(ReadWholeFile(*in.cpg)) : std::nullopt};
    if (!options.force) RefuseConvertedAlready(input, marks, options.direction);
    const std::uint8_t driver = OutputLanguageDriver(*table, options.direction);
    std::optional<std::string> cpgText;
    if (in.cpg) cpgText = OutputCodePageText(*in.cpg, *marks.cpgText, options.direction);
    for (const AnsiString& index : FindIndexFiles(input))
        Warn(index + ": index files are not converted; rebuild the table's indexes before using them");

    // The commit first (see TableOutputs), then the owners of the files it will replace, as it
    // holds them now; then the temporaries.
    auto commit = job.output ? std::make_unique<TTableCommit>(FileToReplace(out.table))
                             : std::make_unique<TTableCommit>(*table);
    RefuseOwnerChange(Replaced(out));
    TableOutputs outputs(std::move(commit), out);
    if (Output* cpg = outputs.CodePage()) cpg->Write(cpgText->data(), cpgText->size());

    const auto converter = MakeConverter(options);
    std::atomic<std::uint64_t> done{0};
    TableAccount account;
    {
        std::optional<ProgressLine> progress;
        if (!job.quiet && WantProgressLine(table->FileSize()))
            progress.emplace(table->Name(), table->RecordCount(), done);
        account = ConvertTableFiles({.table = *table,
                                     .fields = chosen,
                                     .languageDriver = driver,
                                     .converter = *converter,
                                     .level = options.accounting,
                                     .threads = ThreadCount(options.jobs, kMostThreads),
                                     .tableOut = outputs.Table(),
                                     .memoOut = outputs.Memo(),
                                     .done = done});
    }
    const AccountText text(options.direction);
    const std::vector<std::string> names =
        ShownFieldNames(*table, MarkedWith(marks).value_or(SourceCodePage(options.direction)));
    if (const Placed* stop = account.account.StopsAt())
        throw Exception(text.StrictMessage(stop->finding, PlaceInTable(*table, names, *stop)));

    outputs.Commit();
    table->UnlockTable();
    if (!job.quiet || options.report)
        std::fputs(TableSummary(*table, names, out.table, text, account, options.report).c_str(), stderr);
}
