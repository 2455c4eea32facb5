// TStrings: an ordered list of byte-string lines, such as the statement of a query.
// A change event tells the holder when the list has changed.
#pragma once

#include "AnsiString.h"

#include <functional>
#include <vector>

class TStrings {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    // The line at `index`; raises Exception when the index is out of range.
    const AnsiString& Strings(int index) const;
    // Appends a line and returns its index.
    int Add(const AnsiString& line);
    void Clear();
    // The lines, each followed by a line feed.
    AnsiString Text() const;

    // Called after every change, with the list as it now is.
    std::function<void()> OnChange;

private:
    void changed();

    std::vector<AnsiString> lines_;
};
