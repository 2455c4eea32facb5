/*
 * Takes one table job from its refusals to its summary. The input is locked and its code set
 * decided before the outputs are opened. The converting pass fills `measured`, which is searched
 * for a strict stop and an overflow before the settling pass uses it; the commit follows both
 * passes, so an exception on the way leaves the outputs uncommitted. Both passes count records in
 * the same `done`, and a field's index in the table ties names, widths and cuts together.
 */
#include "table/transcoded/TranscodedTableMode.h"

#include "DbfTable.h"
#include "EngineErrors.h"
#include "TableCommit.h"
#include "io/InputFile.h"
#include "io/OutputFile.h"
#include "io/ProbePoint.h"
#include "report/AccountText.h"
#include "report/Words.h"
#include "run/RangeScheduler.h"
#include "table/ProgressLine.h"
#include "table/TableFiles.h"
#include "table/TableOutputs.h"
#include "table/TableRefusals.h"
#include "table/TableSample.h"
#include "table/TableSetup.h"
#include "table/TableSummary.h"
#include "table/transcoded/TranscodedMarks.h"
#include "table/transcoded/TranscodedWork.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using cvconvert::TextCode;

namespace {

// The threads that pay: by characters, past 8 the disk, not the conversion, sets the pace; by
// words the conversion does, well past 8.
constexpr unsigned kMostThreadsByCharacters = 8;
constexpr unsigned kMostThreadsByWords = 16;

bool IsGb(TextCode code) { return code == TextCode::Gbk || code == TextCode::Gb2312; }

// The code set that the table's text is read in: -f, else what its marks name.
TextCode InputCode(const Transcoding& how, const TDbfTable& table, const TableMarks& marks) {
    // The option wins before the marks are looked at, so it also settles a table whose marks
    // disagree.
    if (how.from) return *how.from;
    const std::optional<TextCode> byDriver = LanguageDriverTextCode(marks.languageDriver);
    std::optional<TextCode> byCpg;
    if (marks.cpgText) byCpg = CodePageFileTextCode(*marks.cpgText);
    const std::string driver = "language driver " + HexValue(marks.languageDriver);
    // A mark that names no known code set is empty here and leaves the choice to the other. Where
    // both name one, they must be the same TextCode; Gbk against Gb2312 would count as a
    // disagreement.
    if (byDriver && byCpg && *byDriver != *byCpg)
        throw UsageError(table.Name() + ": its " + driver + " names " + TextCodeName(*byDriver) + " but " +
                             *marks.cpg + " names " + TextCodeName(*byCpg) +
                             "; say which code set its text is in with -f (--from)",
                         false);
    if (byDriver) return *byDriver;
    if (byCpg) return *byCpg;
    // marks.cpg and marks.cpgText are set together by the caller; this message and the one above
    // test one and dereference the other.
    throw UsageError(
        table.Name() + ": the table names no code set of its text (" + driver +
            (marks.cpg ? ", " + *marks.cpg + " \"" + std::string(CodePageFileName(*marks.cpgText)) + '"'
                       : ", no .cpg file") +
            "); say which it is in with -f (--from), for example -f gbk",
        false);
}

// The direction whose words the account is written in: that of the code set read.
cvscan::Direction WordsOf(TextCode from) {
    // UTF-8 falls to the GB side too, which is why the caller leaves it out of the check that uses
    // this.
    return from == TextCode::Big5 || from == TextCode::Cp950 ? cvscan::Direction::BIG5toGB
                                                             : cvscan::Direction::GBtoBIG5;
}

const char* LocaleName(TextCode code) {
    if (code == TextCode::Utf8) return "UTF-8";
    return IsGb(code) ? "CP936" : "CP950";
}

// Gives one name for each field in table order, so an index into table.Fields() is also an index
// here. The names are read in the code set given, which the caller makes the input's.
std::vector<std::string> FieldNames(const TDbfTable& table, TextCode code) {
    std::vector<std::string> names;
    for (const TDbfField& field : table.Fields())
        names.push_back(ShownInLocale(field.name, LocaleName(code)));
    return names;
}

// The lines that follow the summary: the fields that grew, and the values that were cut.
std::string LayoutLines(const TDbfTable& table, const std::vector<std::string>& names,
                        const Measured& measured) {
    std::string s;
    for (std::size_t i = 0; i < table.Fields().size(); ++i) {
        const std::uint16_t was = table.Fields()[i].width, now = measured.layout.widths[i];
        if (now != was)
            s += "  " + names[i] + " (C): " + std::to_string(was) + " bytes wide, now " +
                 std::to_string(now) + "\n";
    }
    for (const auto& [index, cuts] : measured.measure.cuts) {
        std::string where;
        // Lists the records that were kept, and `more` adds the dots when they are not the whole:
        // cuts in records 4, 9 and 12 give "3 values cut to 20 bytes (records 4, 9, 12)" for a
        // field now 20 wide.
        for (std::size_t k = 0; k < cuts.records.records.size(); ++k)
            where += (k == 0 ? "" : ", ") + std::to_string(cuts.records.records[k]);
        s += "  " + names[index] + " (C): " + Counted(cuts.count, "value", "values") + " cut to " +
             std::to_string(measured.layout.widths[index]) + " bytes (" +
             (cuts.count == 1 ? "record " : "records ") + where + (cuts.records.more ? ", ..." : "") + ")\n";
    }
    return s;
}

// The progress line is local, so it is gone when the pass returns or throws, before a summary or
// an error is printed. The counter goes back to 0 first, or the second pass would start from the
// first one's total.
void RunPass(const TDbfTable& table, const char* what, bool quiet, std::atomic<std::uint64_t>& done,
             const std::function<void()>& pass) {
    done = 0;
    std::optional<ProgressLine> progress;
    if (!quiet && WantProgressLine(table.FileSize()))
        progress.emplace(table.Name() + what, table.RecordCount(), done);
    pass();
}

}  // namespace

void RunTranscodedTableMode(const Options& options, const Transcoding& how, const TableJob& job) {
    if (!job.output)
        throw UsageError(
            std::string("--in-place: a table written in ") + TextCodeName(how.to) +
            " is laid out anew (its character fields may widen); write it to a new table with -o "
            "OUT.dbf");
    const auto table = TDbfTable::Open(job.table, TDbfTable::TMode::ReadOnly);
    const AnsiString& input = table->Name();
    const ChosenFields chosen = ChooseFields(*table, job.fields);
    const TableFiles in{input,
                        table->Memo() ? std::optional<AnsiString>(table->Memo()->Name()) : std::nullopt,
                        FindCodePageFile(input)};
    TableFiles out = OutputFiles(job, in, *table);
    // Set even when the input has no .cpg file, since the new table is marked either way; the
    // CodePage() output written below depends on it.
    out.cpg = OutputCompanion(out.table, ".cpg");
    RefuseBadOutputs(in, out);
    ProbePoint("table-lock");
    try {
        table->LockTable();
    } catch (const ERecordLocked& e) {
        throw Exception(input + ": " + e.Message());
    }
    const TableMarks marks{table->LanguageDriver(), in.cpg,
                           in.cpg ? std::optional<std::string>(ReadWholeFile(*in.cpg)) : std::nullopt};
    const TextCode from = InputCode(how, *table, marks);
    // UTF-8 text has no GB or Big5 direction to be checked in, and options.force turns the check
    // off.
    if (from != TextCode::Utf8 && !options.force) RefuseForeignTable(*table, chosen, WordsOf(from));
    WarnOfVarcharFields(*table);
    for (const AnsiString& index : FindIndexFiles(input))
        Warn(index + ": index files are not converted; rebuild the table's indexes before using them");

    // The commit first (see TableOutputs), then the owners of the files it will replace, as it
    // holds them now; then the temporaries.
    auto commit = std::make_unique<TTableCommit>(FileToReplace(out.table));
    RefuseOwnerChange(Replaced(out));
    TableOutputs outputs(std::move(commit), out);
    const std::string cpgText = CodePageFileFor(how.to);
    outputs.CodePage()->Write(cpgText.data(), cpgText.size());

    const auto transcoder = cvconvert::MakeTranscoder(how.variant, how.byCharacters, from, how.to);
    std::atomic<std::uint64_t> done{0};
    // Holds references, not copies, so table, chosen, transcoder and done have to outlive both
    // passes.
    const TranscodedWork work{.table = *table,
                              .fields = chosen,
                              .transcoder = *transcoder,
                              .to = how.to,
                              .truncate = job.truncate,
                              .level = options.accounting,
                              .threads = ThreadCount(options.jobs, how.byCharacters ? kMostThreadsByCharacters
                                                                                    : kMostThreadsByWords),
                              .tableOut = outputs.Table(),
                              .memoOut = outputs.Memo(),
                              .done = done};
    Measured measured;
    RunPass(*table, "", job.quiet, done, [&] { measured = ConvertTranscodedTable(work); });
    const AccountText text(how.variant, from, how.to);
    const std::vector<std::string> names = FieldNames(*table, from);
    // Comes before the overflow test: after a strict stop, ranges may have been skipped, so the
    // measurements may cover just part of the table and no layout can rest on them.
    if (const Placed* stop = measured.account.account.StopsAt())
        throw Exception(text.StrictMessage(stop->finding, PlaceInTable(*table, names, *stop)));
    if (const auto& over = measured.measure.firstOverflow)
        throw Exception(input + ": record " + std::to_string(over->record) + ", field " + names[over->field] +
                        ": the value needs " + std::to_string(over->bytes) + " bytes in " +
                        TextCodeName(how.to) + ", more than the " +
                        std::to_string(ValueLimit(table->Fields()[over->field])) +
                        " a character field holds; nothing was written (--truncate cuts such values at a "
                        "character's end)");
    // Moves the records within the output itself, so it cannot be repeated where the widths
    // differ: a second run would read the narrower layout as if it were the widest one.
    RunPass(*table, " (laying out)", job.quiet, done,
            [&] { SettleTranscodedTable(work, measured, LanguageDriverFor(how.to, marks.languageDriver)); });

    // The input stays locked until the new files are committed, so no edit that respects the lock
    // can fall between the reading and the commit.
    outputs.Commit();
    table->UnlockTable();
    if (!job.quiet || options.report)
        std::fputs((TableSummary(*table, names, out.table, text, measured.account, options.report) +
                    LayoutLines(*table, names, measured))
                       .c_str(),
                   stderr);
}
