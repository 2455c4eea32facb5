/*
 * Runs text mode: checks the output against the inputs, builds the converter, then converts in
 * parallel or, when that is declined, as one stream through a single buffer.
 */
#include "TextMode.h"

#include "ConverterChoice.h"
#include "InputFile.h"
#include "ParallelDriver.h"
#include "SameFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

void StreamConvert(cvconvert::Converter& converter, const std::vector<AnsiString>& inputs, Output& out) {
    // Room for the carried context and a full read after it.
    const std::size_t capacity = converter.MaxCarry() + kStreamBufferSize;
    const auto buffer = std::make_unique<char[]>(capacity);
    std::size_t carried = 0;  // bytes at the start of the buffer still to convert
    for (const AnsiString& name : inputs) {
        InputFile in(name);
        for (;;) {
            // A request for zero bytes would look like the end of the input, so the carry must
            // stay below capacity; the extra MaxCarry() leaves room for a full read.
            const std::size_t got = in.Read(buffer.get() + carried, capacity - carried);
            if (got == 0) break;
            const std::size_t size = carried + got;
            const std::size_t done = converter.Convert(buffer.get(), size, false, nullptr);
            out.Write(buffer.get(), done);
            carried = size - done;
            // The ranges can overlap, which memcpy does not allow: with done 4 and carried 10,
            // bytes 4 to 13 move to 0 to 9.
            std::memmove(buffer.get(), buffer.get() + done, carried);
        }
    }
    converter.Convert(buffer.get(), carried, true, nullptr);
    out.Write(buffer.get(), carried);
}

void RunTextMode(const Options& options) {
    // Comes before the output is opened, so a refusal leaves it untouched.
    RefuseOutputAmongInputs(options.output, options.inputs);
    const auto converter = MakeConverter(options);
    std::optional<Output> out;
    if (options.output)
        out.emplace(*options.output);
    else
        out.emplace();
    if (!TryConvertInParallel(*converter, options.inputs, options.jobs, *out))
        StreamConvert(*converter, options.inputs, *out);
    out->Commit();
}
