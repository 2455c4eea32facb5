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
#include "table/TableSetup.h"
#include "table/TableSummary.h"
#include "table/TableWork.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr unsigned kMostThreads = 8;  // past this the disk, not the conversion, sets the pace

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

}  // namespace

void RunTableMode(const Options& options, const PairConversion& pairs, const TableJob& job) {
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
    if (!options.force) RefuseForeignTable(*table, chosen, pairs.direction);
    WarnOfVarcharFields(*table);

    const TableMarks marks{table->LanguageDriver(), in.cpg,
                           in.cpg ? std::optional<std::string>(ReadWholeFile(*in.cpg)) : std::nullopt};
    if (!options.force) RefuseConvertedAlready(input, marks, pairs.direction);
    const std::uint8_t driver = OutputLanguageDriver(*table, pairs.direction);
    std::optional<std::string> cpgText;
    if (in.cpg) cpgText = OutputCodePageText(*in.cpg, *marks.cpgText, pairs.direction);
    for (const AnsiString& index : FindIndexFiles(input))
        Warn(index + ": index files are not converted; rebuild the table's indexes before using them");

    // The commit first (see TableOutputs), then the owners of the files it will replace, as it
    // holds them now; then the temporaries.
    auto commit = job.output ? std::make_unique<TTableCommit>(FileToReplace(out.table))
                             : std::make_unique<TTableCommit>(*table);
    RefuseOwnerChange(Replaced(out));
    TableOutputs outputs(std::move(commit), out);
    if (Output* cpg = outputs.CodePage()) cpg->Write(cpgText->data(), cpgText->size());

    const auto converter = MakeConverter(pairs);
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
    const AccountText text(pairs.direction);
    const std::vector<std::string> names =
        ShownFieldNames(*table, MarkedWith(marks).value_or(SourceCodePage(pairs.direction)));
    if (const Placed* stop = account.account.StopsAt())
        throw Exception(text.StrictMessage(stop->finding, PlaceInTable(*table, names, *stop)));

    outputs.Commit();
    table->UnlockTable();
    if (!job.quiet || options.report)
        std::fputs(TableSummary(*table, names, out.table, text, account, options.report).c_str(), stderr);
}
