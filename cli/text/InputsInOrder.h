// Text mode's inputs read one after the other as one stream: each is opened when the one
// before it ends, so that a later input that cannot be read fails the run only once the
// earlier ones are converted. Names and starts go to the TextInputs as the inputs are opened.
#pragma once

#include "AnsiString.h"
#include "io/InputFile.h"
#include "run/StreamLoop.h"
#include "text/TextPlaces.h"

#include <cstdint>
#include <memory>
#include <vector>

class InputsInOrder : public ByteSource {
public:
    // The inputs `names` ("-" is standard input), met into `inputs`.
    InputsInOrder(const std::vector<AnsiString>& names, TextInputs& inputs)
        : names_(names), inputs_(inputs) {}

    std::size_t Read(char* buffer, std::size_t size) override;

private:
    const std::vector<AnsiString>& names_;
    TextInputs& inputs_;
    std::size_t next_ = 0;  // the next input to open
    std::unique_ptr<InputFile> current_;
    std::uint64_t read_ = 0;  // bytes read so far, of every input
};
