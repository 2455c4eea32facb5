#include "text/TextMode.h"

#include "io/SameFile.h"
#include "options/ConverterChoice.h"
#include "report/AccountText.h"
#include "run/StreamLoop.h"
#include "text/ForeignInputs.h"
#include "text/InputsInOrder.h"
#include "text/ParallelText.h"

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Standard output or the -o file, appended to as the stream goes.
class Appended : public ByteSink {
public:
    explicit Appended(Output& out) : out_(out) {}
    bool Put(const char* data, std::size_t size, std::uint64_t, Last) override {
        out_.Write(data, size);
        return true;
    }

private:
    Output& out_;
};

// What text mode tests its inputs for, unless --force: text that looks like UTF-8 where a
// code page is read.
std::optional<ForeignCheck> ForeignCheckFor(const Conversion& conversion) {
    if (const PairConversion* pairs = std::get_if<PairConversion>(&conversion))
        return ForeignCheckOf(pairs->direction);
    const Transcoding& t = std::get<Transcoding>(conversion);
    if (*t.from == cvconvert::TextCode::Utf8) return std::nullopt;
    const bool gb = *t.from == cvconvert::TextCode::Gbk || *t.from == cvconvert::TextCode::Gb2312;
    return ForeignCheck{gb ? cvscan::CodeSet::CP936 : cvscan::CodeSet::CP950,
                        std::string("this looks like UTF-8 text, not ") + TextCodeName(*t.from) +
                            "; read it as UTF-8 (-f utf-8, the default), or add --force"};
}

AccountText AccountTextFor(const Conversion& conversion) {
    if (const PairConversion* pairs = std::get_if<PairConversion>(&conversion))
        return AccountText(pairs->direction);
    const Transcoding& t = std::get<Transcoding>(conversion);
    return AccountText(t.variant, *t.from, t.to);
}

}  // namespace

void ConvertStream(const StreamConverter& prototype, const std::vector<AnsiString>& names, Output& out,
                   Account& account, TextInputs& inputs, const std::optional<ForeignCheck>& check) {
    const std::unique_ptr<StreamConverter> converter = prototype.Clone();
    const std::size_t size = kStreamPiece + converter->MaxCarry();
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::unique_ptr<char[]> output;
    if (!converter->InPlace()) output = std::make_unique_for_overwrite<char[]>(converter->OutputBound(size));
    InputsInOrder source(names, inputs, check);
    Appended sink(out);
    Stream(*converter, source, 0, {buffer.get(), size, 0, output.get()}, sink, account);
}

void RunTextMode(const Options& options, const TextJob& job) {
    RefuseOutputAmongInputs(job.output, job.inputs);
    std::optional<ForeignCheck> check;
    if (!options.force) check = ForeignCheckFor(options.conversion);
    if (check) RefuseForeignRegularInputs(job.inputs, *check);
    const auto converter = MakeStreamConverter(options.conversion);
    std::optional<Output> out;
    if (job.output)
        out.emplace(*job.output);
    else
        out.emplace();
    TextInputs inputs;
    Account account(options.accounting);
    account.CountLines(&inputs.starts);
    if (!TryConvertInParallel(*converter, job.inputs, options.jobs, *out, account, inputs))
        ConvertStream(*converter, job.inputs, *out, account, inputs, check);
    const AccountText text = AccountTextFor(options.conversion);
    auto placeOf = [&](const Placed& placed) { return PlaceInText(placed, account, inputs); };
    if (const Placed* stop = account.StopsAt())
        throw Exception(text.StrictMessage(stop->finding, placeOf(*stop)));
    out->Commit();
    if (options.report)
        std::fputs(("cvconv: " + text.Direction() + ": " + text.Counts(account.Total()) + "\n" +
                    text.Places(account, placeOf))
                       .c_str(),
                   stderr);
}
