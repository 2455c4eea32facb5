#include "text/TextPlaces.h"

#include <algorithm>

std::string PlaceInText(const Placed& placed, const Account& account, const TextInputs& inputs) {
    const std::uint64_t offset = placed.finding.offset;
    // The input it lies in: the last to begin at or before it (an empty one begins where the
    // next does).
    const std::vector<InputMark>& marks = account.Inputs();
    const auto after = std::upper_bound(marks.begin(), marks.end(), offset,
                                        [](std::uint64_t at, const InputMark& m) { return at < m.offset; });
    const InputMark& input = *(after - 1);
    const std::uint64_t lineStart = std::max(input.offset, placed.line.lineStart);
    return inputs.names[input.input] + ':' + std::to_string(placed.line.lines - input.line.lines + 1) + ':' +
           std::to_string(offset - lineStart + 1) + " (offset " + std::to_string(offset - input.offset) + ')';
}
