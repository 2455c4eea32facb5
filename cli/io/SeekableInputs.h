// cvconv's inputs as one text of known length that may be read at any offset, from several
// threads at once: the inputs must all be regular files (standard input too, when it is one).
// Each is read from where its descriptor stands when opened to the end it has then (as
// InputFile takes it: bytes added later are not read, and one found shorter is an error);
// bytes are code-page bytes, copied as they are. Failures are Exceptions naming the input.
#pragma once

#include "AnsiString.h"
#include "io/InputFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SeekableInputs {
public:
    // The inputs opened as one text, or nothing when one of them is not a regular file (or
    // cannot be looked at: the stream that reads them instead reports why) and so must be
    // read as a stream. Raises Exception when a regular file cannot be opened.
    static std::optional<SeekableInputs> Open(const std::vector<AnsiString>& names);

    // The length of the text: the sum of the inputs' lengths.
    std::uint64_t Size() const { return size_; }

    // The inputs, in order: the name that messages use, and the offset in the text where
    // each begins.
    std::size_t Count() const { return inputs_.size(); }
    const AnsiString& Name(std::size_t input) const { return inputs_[input].file->Name(); }
    std::uint64_t Start(std::size_t input) const { return inputs_[input].at; }

    // Reads text[offset .. offset + size) into `buffer`, across inputs where it must. Raises
    // Exception naming the input when a read fails or an input ends before its length.
    void ReadAt(char* buffer, std::size_t size, std::uint64_t offset) const;

    // Leaves every descriptor at the end of its input, as reading it through would; for
    // standard input, which others may read on.
    void MarkRead() const;

private:
    struct Input {
        std::unique_ptr<InputFile> file;
        std::uint64_t start;  // of the file's bytes, where the descriptor stood
        std::uint64_t at;     // of its first byte, in the text
        std::uint64_t size;
    };
    std::vector<Input> inputs_;
    std::uint64_t size_ = 0;
};
