// The one loop in which cvconv converts a stream of bytes, whatever the stream: text mode's
// inputs read one after the other, a memo's text, each part of a text that threads convert
// side by side, whether the converter works in place (gb2big5, big52gb) or writes an output of
// another length (s2t, t2s). It reads a piece at a time into a buffer, converts it with one
// thread's converter (carrying the context that the converter keeps back into the next piece,
// so that the result is byte for byte that of converting the stream at once), keeps the
// account, and hands the converted bytes to a sink. Offsets are counted in the stream's own
// terms, from a start that the caller gives: the input's for the account's places and lines,
// the output's for the sink (the same, for a converter in place).
#pragma once

#include "report/Account.h"
#include "run/StreamConverter.h"

#include <cstddef>
#include <cstdint>

class RangeScheduler;

// The size of a read: small enough to stay in the processor's second-level cache between
// the read, the conversion and the write.
inline constexpr std::size_t kStreamPiece = 1u << 17;

// Where a stream's bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `size` bytes into `buffer`; 0 at the end of the stream. Raises Exception
    // naming what could not be read.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // Whether the stream is known to end after what has been read, without another Read: the
    // last piece is then converted as the end of the stream at once.
    virtual bool AtEnd() const { return false; }
};

// Where the converted bytes go.
class ByteSink {
public:
    enum class Last {
        No,     // more bytes follow
        Range,  // the last bytes of the stream
        Run,    // the last, and the run ends with them: --strict met a finding right after
    };
    virtual ~ByteSink() = default;
    // Takes data[0..size), converted, whose first byte is at `at` of the stream's output
    // (counted from the stream's start, as the input is, so that in place it is the offset
    // of the input that gave it). Returns
    // false when the run has stopped meanwhile: the stream then ends. Raises Exception naming
    // what could not be written.
    virtual bool Put(const char* data, std::size_t size, std::uint64_t at, Last last) = 0;
};

// The room a stream is converted in: `size` bytes of input, and for a converter that does not
// work in place, `out`, with room for the converter's OutputBound(size). Converted bytes are
// handed to the sink once `hold` bytes of input are in the buffer (0: after every read), and at
// the end. Precondition: `hold` is more than the converter's carry (MaxCarry) and `size` at
// least both together, or `hold` is 0 and `size` at least a read (kStreamPiece) and the carry.
struct StreamBuffer {
    char* data;
    std::size_t size;
    std::size_t hold;
    char* out = nullptr;
};

enum class StreamEnd {
    Done,       // the stream is converted and handed over whole
    AtFinding,  // with --strict: handed over up to the account's first finding, and no further
    Stopped,    // the run stopped (a failure elsewhere) before the stream ended
};

// Converts the stream of `source`, whose first byte is at offset `start`, into `sink`, adding
// to `account` what its level asks for and passing it every converted byte (for its lines).
// `run`, when given, is looked at before every read. Raises what the source, the converter's
// account or the sink raise.
StreamEnd Stream(StreamConverter& converter, ByteSource& source, std::uint64_t start,
                 const StreamBuffer& buffer, ByteSink& sink, Account& account,
                 const RangeScheduler* run = nullptr);
