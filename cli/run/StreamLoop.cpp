#include "run/StreamLoop.h"

#include "run/RangeScheduler.h"

#include <algorithm>
#include <cstring>

StreamEnd Stream(AccountedConverter& converter, ByteSource& source, std::uint64_t start,
                 const StreamBuffer& buffer, ByteSink& sink, Account& account, const RangeScheduler* run) {
    std::uint64_t bufferAt = start;  // the offset of buffer.data[0] in the stream
    std::size_t filled = 0;          // bytes in the buffer
    std::size_t done = 0;            // of them, converted
    for (;;) {
        if (run != nullptr && run->Stopped()) return StreamEnd::Stopped;
        const std::size_t got =
            source.Read(buffer.data + filled, std::min(kStreamPiece, buffer.size - filled));
        filled += got;
        const bool final = got == 0 || source.AtEnd();
        // What was read up to a byte after which the text may be cut is converted as a whole,
        // nothing kept back: a line read from a terminal or a pipe goes out with its end.
        const bool whole =
            final || (filled > done &&
                      converter.Converter().CutsAfter(static_cast<std::uint8_t>(buffer.data[filled - 1])));
        char* const piece = buffer.data + done;
        const std::size_t converted =
            converter.Convert(piece, filled - done, whole, bufferAt + done, account);
        account.Pass(piece, converted, bufferAt + done);
        done += converted;
        if (const Placed* stop = account.StopsAt()) {
            const auto before = static_cast<std::size_t>(stop->finding.offset - bufferAt);
            return sink.Put(buffer.data, before, bufferAt, ByteSink::Last::Run) ? StreamEnd::AtFinding
                                                                                : StreamEnd::Stopped;
        }
        if (final)
            return sink.Put(buffer.data, done, bufferAt, ByteSink::Last::Range) ? StreamEnd::Done
                                                                                : StreamEnd::Stopped;
        if (filled >= buffer.hold && done > 0) {
            if (!sink.Put(buffer.data, done, bufferAt, ByteSink::Last::No)) return StreamEnd::Stopped;
            filled -= done;
            std::memmove(buffer.data, buffer.data + done, filled);
            bufferAt += done;
            done = 0;
        }
    }
}
