// Text mode's inputs read one after the other as one stream: each is opened when the one
// before it ends, so that a later input that cannot be read fails the run only once the
// earlier ones are converted. Names and starts go to the TextInputs as the inputs are opened.
// With a direction to check for, an input that is no regular file is tested on its beginning
// when it is opened, before any of its bytes is handed on (text/ForeignInputs.h); regular files
// are the caller's to test before the run.
#pragma once

#include "AnsiString.h"
#include "CodeSet.h"
#include "io/InputFile.h"
#include "run/StreamLoop.h"
#include "text/TextPlaces.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class InputsInOrder : public ByteSource {
public:
    // The inputs `names` ("-" is standard input), met into `inputs`; those that are no
    // regular files tested for UTF-8 text as `check` reads it, when given.
    InputsInOrder(const std::vector<AnsiString>& names, TextInputs& inputs,
                  std::optional<cvscan::Direction> check = std::nullopt)
        : names_(names), inputs_(inputs), check_(check) {}

    std::size_t Read(char* buffer, std::size_t size) override;

private:
    const std::vector<AnsiString>& names_;
    TextInputs& inputs_;
    const std::optional<cvscan::Direction> check_;
    std::size_t next_ = 0;  // the next input to open
    std::unique_ptr<InputFile> current_;
    std::string beginning_;          // of the current input, read for the test and not yet handed on
    std::size_t beginningAt_ = 0;    // how much of it is handed on
    bool endedInBeginning_ = false;  // the current input ended within it: it is not read again
    std::uint64_t read_ = 0;         // bytes read so far, of every input
};
