#include "text/TextPlaces.h"

#include <algorithm>
#include <cstring>

void TextPlaces::InputStarts(const AnsiString& name, std::uint64_t offset) {
    inputs_.push_back({name, offset});
}

void TextPlaces::AdvanceTo(std::uint64_t offset, const char* text, std::uint64_t base) {
    for (;;) {
        // Enter every input that begins here (an empty one begins where the next does).
        while (next_ < inputs_.size() && inputs_[next_].start <= at_) {
            current_ = next_++;
            line_ = 1;
            lineStart_ = inputs_[current_].start;
        }
        if (at_ >= offset) return;
        std::uint64_t end = offset;
        if (next_ < inputs_.size()) end = std::min(end, inputs_[next_].start);
        const char* p = text + (at_ - base);
        const char* const stop = text + (end - base);
        while ((p = static_cast<const char*>(std::memchr(p, '\n', stop - p))) != nullptr) {
            ++p;
            ++line_;
            lineStart_ = base + (p - text);
        }
        at_ = end;
    }
}

std::string TextPlaces::Place(std::uint64_t offset, const char* text) {
    AdvanceTo(offset, text, passed_);
    const Input& in = inputs_[current_];
    return in.name + ':' + std::to_string(line_) + ':' + std::to_string(offset - lineStart_ + 1) +
           " (offset " + std::to_string(offset - in.start) + ')';
}

void TextPlaces::Pass(const char* text, std::size_t n) {
    AdvanceTo(passed_ + n, text, passed_);
    passed_ += n;
}
