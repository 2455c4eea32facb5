/*
 * Each pass reads behind the carried byte, converts in place and writes what is finished.
 */
#include "StreamConvert.h"

#include <memory>

void StreamConvert(cvscan::Direction direction, const std::vector<AnsiString>& inputs, Output& out) {
    const auto buffer = std::make_unique<char[]>(kStreamBufferSize);
    std::size_t carried = 0;  // bytes at the start of the buffer still to convert (0 or 1)
    for (const AnsiString& name : inputs) {
        InputFile in(name);
        for (;;) {
            const std::size_t got = in.Read(buffer.get() + carried, kStreamBufferSize - carried);
            if (got == 0) break;
            const std::size_t size = carried + got;
            const std::size_t done = cvscan::Convert(direction, buffer.get(), size, false);
            out.Write(buffer.get(), done);
            carried = size - done;
            // At most one byte is left: with size 5 and done 4, buffer[4] moves to buffer[0] and
            // the next read starts at buffer[1].
            if (carried > 0) buffer[0] = buffer[done];
        }
    }
    // Only here is the last argument true, because no partner can follow any more.
    cvscan::Convert(direction, buffer.get(), carried, true);
    out.Write(buffer.get(), carried);
}
