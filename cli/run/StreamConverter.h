// One thread's conversion as the stream loop drives it, whatever converts: a converter of code
// pairs in place, whose output is as long as its input and lies where the input was, or a
// transcoder, whose output goes to a buffer of its own and may differ in length. Either keeps
// the account at its level, with the findings placed in the input's bytes. Not thread-safe:
// one a thread, made by Clone from a prototype.
#pragma once

#include "report/Account.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class StreamConverter {
public:
    virtual ~StreamConverter() = default;

    struct Done {
        std::size_t read;     // input bytes done
        std::size_t written;  // output bytes they gave
    };

    // Whether the output takes the place of the input (and `out` is not used).
    virtual bool InPlace() const = 0;

    // Converts the piece in[0..n), which begins at offset `at` of its text, into `out` (with
    // room for OutputBound(n) bytes; in place: into `in` itself), by the converters' contract
    // of pieces and carry (Converter.h, Transcoder.h), adding to `account` what its level asks
    // for.
    virtual Done ConvertPiece(char* in, std::size_t n, bool final, std::uint64_t at, Account& account,
                              char* out) = 0;

    // After ConvertPiece(in, n, ...) met the finding at which --strict stops, k bytes into
    // the piece: how many bytes of output the text up to it gives, the piece's first k bytes
    // converted as the end of the text into `out` (in place, those are the converted bytes
    // already there).
    virtual std::size_t OutputBefore(const char* in, std::size_t k, char* out) = 0;

    virtual std::size_t OutputBound(std::size_t n) const = 0;
    virtual std::size_t MaxCarry() const = 0;
    virtual bool CutsAfter(std::uint8_t b) const = 0;

    // A conversion of the same kind with its own working state, for another thread.
    virtual std::unique_ptr<StreamConverter> Clone() const = 0;
};
