// Where an offset of the text lies in text mode, where the inputs are read one after the
// other as one byte string: the input it falls in, and its line, column and offset within
// that input, "notes.txt:3:14 (offset 58)". Lines end at a line feed (0x0A), a byte that no
// code pair of either code set contains and that no conversion changes, so the converted
// text may be passed as well as the source. Columns and offsets count bytes, from 1 and
// from 0. Not thread-safe.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <string>
#include <vector>

class TextPlaces {
public:
    // The input `name` begins at `offset` of the whole text; inputs are announced in order,
    // before any of their bytes is passed to Place or Pass.
    void InputStarts(const AnsiString& name, std::uint64_t offset);

    // The place of `offset`, which lies in `text`, the bytes that follow everything passed
    // so far; the offset may not be earlier than one placed before.
    std::string Place(std::uint64_t offset, const char* text);

    // Moves past text[0..n), the bytes that follow everything passed so far.
    void Pass(const char* text, std::size_t n);

private:
    struct Input {
        AnsiString name;
        std::uint64_t start;
    };

    // Counts the lines of text up to `offset`, reading text[] from its first byte at `base`.
    void AdvanceTo(std::uint64_t offset, const char* text, std::uint64_t base);

    std::vector<Input> inputs_;
    std::size_t next_ = 0;         // the first input not yet entered
    std::size_t current_ = 0;      // the input that `at_` is in, once next_ > 0
    std::uint64_t at_ = 0;         // the offset reached by the count
    std::uint64_t passed_ = 0;     // the offset where the bytes passed so far end
    std::uint64_t line_ = 1;       // the line of at_, within the current input
    std::uint64_t lineStart_ = 0;  // the offset where that line begins
};
