#include "run/StreamLoop.h"

#include "run/RangeScheduler.h"

#include <algorithm>
#include <cstring>

StreamEnd Stream(StreamConverter& converter, ByteSource& source, std::uint64_t start,
                 const StreamBuffer& buffer, ByteSink& sink, Account& account, const RangeScheduler* run) {
    char* const out = converter.InPlace() ? buffer.data : buffer.out;
    std::uint64_t bufferAt = start;  // the offset of buffer.data[0] in the stream
    std::uint64_t outAt = start;     // the offset of out[0] in the stream's output
    std::size_t filled = 0;          // bytes in the buffer
    std::size_t done = 0;            // of them, converted
    std::size_t written = 0;         // bytes in `out`, the output of the done ones
    for (;;) {
        if (run != nullptr && run->Stopped()) return StreamEnd::Stopped;
        const std::size_t got =
            source.Read(buffer.data + filled, std::min(kStreamPiece, buffer.size - filled));
        filled += got;
        const bool final = got == 0 || source.AtEnd();
        // What was read up to a byte after which the text may be cut is converted as a whole,
        // nothing kept back: a line read from a terminal or a pipe goes out with its end.
        const bool whole = final || (filled > done &&
                                     converter.CutsAfter(static_cast<std::uint8_t>(buffer.data[filled - 1])));
        char* const piece = buffer.data + done;
        const StreamConverter::Done converted =
            converter.ConvertPiece(piece, filled - done, whole, bufferAt + done, account, out + written);
        account.Pass(piece, converted.read, bufferAt + done);
        if (const Placed* stop = account.StopsAt()) {
            const auto before = static_cast<std::size_t>(stop->finding.offset - (bufferAt + done));
            const std::size_t upTo = written + converter.OutputBefore(piece, before, out + written);
            return sink.Put(out, upTo, outAt, ByteSink::Last::Run) ? StreamEnd::AtFinding
                                                                   : StreamEnd::Stopped;
        }
        done += converted.read;
        written += converted.written;
        if (final)
            return sink.Put(out, written, outAt, ByteSink::Last::Range) ? StreamEnd::Done
                                                                        : StreamEnd::Stopped;
        if (filled >= buffer.hold && done > 0) {
            if (!sink.Put(out, written, outAt, ByteSink::Last::No)) return StreamEnd::Stopped;
            filled -= done;
            std::memmove(buffer.data, buffer.data + done, filled);
            bufferAt += done;
            outAt += written;
            done = 0;
            written = 0;
        }
    }
}
