#include "text/TextMode.h"

#include "options/ConverterChoice.h"
#include "io/InputFile.h"
#include "run/ParallelDriver.h"
#include "io/SameFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

void StreamConvert(cvconvert::Converter& converter, const std::vector<AnsiString>& inputs, Output& out,
                   TextReport* report) {
    // Room for the carried context and a full read after it.
    const std::size_t capacity = converter.MaxCarry() + kStreamBufferSize;
    const auto buffer = std::make_unique<char[]>(capacity);
    std::size_t carried = 0;  // bytes at the start of the buffer still to convert
    std::uint64_t base = 0;   // the offset of the buffer's first byte in the whole text
    std::uint64_t read = 0;   // bytes read so far
    // Converts buffer[0..size) and writes what is done; returns how many bytes that is.
    auto convert = [&](std::size_t size, bool final) {
        const std::size_t done =
            converter.Convert(buffer.get(), size, final, report ? report->Findings(base) : nullptr);
        out.Write(buffer.get(), report ? report->Converted(buffer.get(), done) : done);
        if (report) report->Stop();
        base += done;
        return done;
    };
    for (const AnsiString& name : inputs) {
        InputFile in(name);
        if (report) report->InputStarts(in.Name(), read);
        for (;;) {
            const std::size_t got = in.Read(buffer.get() + carried, capacity - carried);
            if (got == 0) break;
            read += got;
            const std::size_t size = carried + got;
            const std::size_t done = convert(size, false);
            carried = size - done;
            std::memmove(buffer.get(), buffer.get() + done, carried);
        }
    }
    convert(carried, true);
}

void RunTextMode(const Options& options, const TextJob& job) {
    RefuseOutputAmongInputs(job.output, job.inputs);
    const auto converter = MakeConverter(options);
    std::optional<Output> out;
    if (job.output)
        out.emplace(*job.output);
    else
        out.emplace();
    std::optional<TextReport> report;
    const bool strict = options.accounting == Accounting::Strict;
    if (options.accounting != Accounting::None) report.emplace(options.direction, strict);
    // A report places what it finds by line as the text goes by, and --strict stops at the
    // first: both take the stream.
    if (report || !TryConvertInParallel(*converter, job.inputs, options.jobs, *out))
        StreamConvert(*converter, job.inputs, *out, report ? &*report : nullptr);
    out->Commit();
    if (options.report) std::fputs(report->Summary().c_str(), stderr);
}
