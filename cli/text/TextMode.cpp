/*
 * Runs a whole text conversion: the checks on inputs and output come first, then the conversion by
 * threads or as one stream, then either an exception or the commit and the report. Both ways of
 * converting fill the same account and the same list of inputs, from which the places in messages
 * are worked out at the end.
 */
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
    // The offset and the Last argument go unused because the pieces of a stream arrive in order,
    // so appending puts each in its place.
    bool Put(const char* data, std::size_t size, std::uint64_t, Last) override {
        out_.Write(data, size);
        return true;
    }

private:
    Output& out_;
};

}  // namespace

void ConvertStream(const cvconvert::Converter& converter, const std::vector<AnsiString>& names, Output& out,
                   Account& account, TextInputs& inputs, std::optional<cvscan::Direction> check) {
    AccountedConverter accounted(converter);
    // The converter may leave up to MaxCarry() bytes of a piece unconverted, so the buffer has
    // room for them beside a full new piece.
    const std::size_t size = kStreamPiece + converter.MaxCarry();
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    InputsInOrder source(names, inputs, check);
    Appended sink(out);
    Stream(accounted, source, 0, {buffer.get(), size, 0}, sink, account);
}

void RunTextMode(const Options& options, const TextJob& job) {
    RefuseOutputAmongInputs(job.output, job.inputs);
    std::optional<cvscan::Direction> check;  // the code page's direction, for the test of UTF-8 text
    // With force, check stays empty, which turns off both the test of regular files here and that
    // of streams in ConvertStream.
    if (!options.force) check = options.direction;
    if (check) RefuseForeignRegularInputs(job.inputs, *check);
    const auto converter = MakeConverter(options);
    std::optional<Output> out;
    if (job.output)
        out.emplace(*job.output);
    else
        out.emplace();
    TextInputs inputs;
    Account account(options.accounting);
    // The account gets the address of a list that is still empty and fills as inputs are met, so
    // inputs must outlive account.
    account.CountLines(&inputs.starts);
    // A false return has added nothing to inputs, so the stream can record them from the start
    // without duplicates.
    if (!TryConvertInParallel(*converter, job.inputs, options.jobs, *out, account, inputs))
        ConvertStream(*converter, job.inputs, *out, account, inputs, check);
    const AccountText text(options.direction);
    auto placeOf = [&](const Placed& placed) { return PlaceInText(placed, account, inputs); };
    // This must precede Commit(): a strict run that met a finding throws here and leaves the
    // output uncommitted.
    if (const Placed* stop = account.StopsAt())
        throw Exception(text.StrictMessage(stop->finding, placeOf(*stop)));
    out->Commit();
    if (options.report)
        std::fputs(("cvconv: " + text.Direction() + ": " + text.Counts(account.Total()) + "\n" +
                    text.Places(account, placeOf))
                       .c_str(),
                   stderr);
}
