/*
 * Settles which fields a table run converts and which files it writes. ChooseFields turns the
 * names asked for, or their absence, into lists of field indexes; OutputFiles derives the set of
 * output names, which RefuseBadOutputs then compares with the inputs and Replaced turns into the
 * list of files to replace. A choice that cannot be honoured ends in a UsageError, while varchar
 * fields bring only a warning.
 */
#include "table/TableSetup.h"

#include "io/SameFile.h"

#include <cstdio>
#include <optional>
#include <sys/stat.h>

namespace {

// Whether field `f` is one that table mode converts: a character or memo field that holds
// text (not one of Visual FoxPro's binary fields, which are copied as they are).
bool IsTextField(const TDbfField& f) { return (f.type == 'C' || f.type == 'M') && !f.Binary(); }

}  // namespace

void Warn(const AnsiString& message) { std::fprintf(stderr, "cvconv: warning: %s\n", message.c_str()); }

ChosenFields ChooseFields(const TDbfTable& table, const std::vector<AnsiString>& names) {
    const std::vector<TDbfField>& fields = table.Fields();
    // One flag for each field of the table, so a name given twice counts once and the order of the
    // names has no effect: character fields 4 and 1, asked for in that order, are listed as 1, 4.
    std::vector<bool> chosen(fields.size(), false);
    for (std::size_t i = 0; i < fields.size() && names.empty(); ++i) chosen[i] = IsTextField(fields[i]);
    for (const AnsiString& name : names) {
        const int i = table.FieldIndex(name);
        if (i < 0) throw UsageError("--fields: " + name + " is not a field of " + table.Name(), false);
        // This test comes before the one for binary fields because IsTextField is false for other
        // types too, and a numeric field would then be reported as NOCPTRANS.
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
// by a bit of _NullFlags: they are copied as they are.
void WarnOfVarcharFields(const TDbfTable& table) {
    for (const TDbfField& f : table.Fields())
        if (f.visualFoxPro && f.type == 'V' && !f.Binary())
            Warn(table.Name() + ": field " + f.name +
                 " is a varchar (V) field, which is not converted; its bytes are copied as they are");
}

TableFiles OutputFiles(const TableJob& job, const TableFiles& in, const TDbfTable& table) {
    if (!job.output) return in;
    TableFiles out{*job.output, std::nullopt, std::nullopt};
    // The extension follows the kind of the opened memo file, not the input's file name, so the
    // table must have its memo open whenever `in.memo` is set.
    if (in.memo) {
        const bool foxPro = table.Memo()->Kind() == TMemoFile::TKind::FoxPro;
        out.memo = OutputCompanion(out.table, foxPro ? ".fpt" : ".dbt");
    }
    if (in.cpg) out.cpg = OutputCompanion(out.table, ".cpg");
    return out;
}

void RefuseBadOutputs(const TableFiles& in, const TableFiles& out) {
    std::vector<AnsiString> inputs{in.table};
    if (in.memo) inputs.push_back(*in.memo);
    if (in.cpg) inputs.push_back(*in.cpg);
    struct stat st {};
    // A path that does not exist yet passes. stat follows symbolic links, so a link to a regular
    // file passes too.
    if (stat(out.table.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw UsageError(out.table + ": not a regular file; a table is written to a file", false);
    for (const std::optional<AnsiString>& o : {std::optional<AnsiString>(out.table), out.memo, out.cpg})
        if (o) RefuseOutputAmongInputs(o, inputs);
    if (out.memo && *out.memo == out.table)
        throw UsageError(out.table + ": the table would be its own memo file; name the output .dbf", false);
}

std::vector<AnsiString> Replaced(const TableFiles& out) {
    std::vector<AnsiString> files;
    for (const std::optional<AnsiString>& f : {std::optional<AnsiString>(out.table), out.memo, out.cpg})
        if (f) files.push_back(FileToReplace(*f));
    return files;
}
