/*
 * Edits the list of lines and calls OnChange once the list is in its new state, so a handler can
 * read the result.
 */
#include "Strings.h"

#include "Exception.h"

#include <string>

const AnsiString& TStrings::Strings(int index) const {
    if (index < 0 || index >= Count()) {
        throw Exception("List index out of bounds (" + std::to_string(index) + ").");
    }
    return lines_[static_cast<std::size_t>(index)];
}

int TStrings::Add(const AnsiString& line) {
    lines_.push_back(line);
    changed();
    return Count() - 1;
}

void TStrings::Clear() {
    // Clearing an empty list changes nothing and so raises no event.
    if (lines_.empty()) return;
    lines_.clear();
    changed();
}

AnsiString TStrings::Text() const {
    AnsiString text;
    for (const AnsiString& line : lines_) text += line + '\n';
    return text;
}

void TStrings::changed() {
    if (OnChange) OnChange();
}
