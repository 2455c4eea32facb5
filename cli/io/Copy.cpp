/*
 * Copies a byte range through one buffer of at most 1 MiB, advancing only after a full read and
 * write.
 */
#include "io/Copy.h"

#include "Exception.h"

#include <algorithm>
#include <string>

namespace {

constexpr std::size_t kCopyBuffer = 1u << 20;

}  // namespace

void CopyBytes(const ReadAtOffset& read, const AnsiString& name, std::uint64_t from, std::uint64_t to,
               Output& out) {
    // Also keeps the unsigned to - from below from wrapping.
    if (from >= to) return;
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyBuffer, to - from)), '\0');
    for (std::uint64_t at = from; at < to;) {
        // The last piece is cut to the remainder: 2.5 MiB goes as 1, 1 and 0.5.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - at));
        if (read(at, buffer.data(), want) != want)
            throw Exception(name + ": the file became shorter while it was converted.");
        out.Write(buffer.data(), want);
        at += want;
    }
}
