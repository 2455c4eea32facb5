// One value of a stored layout, as the parser read it (LAYOUT.md gives the syntax). Strings
// are UTF-8 as written in the layout; the reader turns them into the system code page.
#pragma once

#include "AnsiString.h"

#include <cstdint>
#include <string>
#include <vector>

struct TLayoutValue {
    enum class Kind { Integer, String, Boolean, Identifier, Set };

    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    bool boolean = false;
    std::string text;                 // String: UTF-8 contents; Identifier: the name
    std::vector<AnsiString> members;  // Set: the identifiers in it, as written
    int line = 0;                     // where the value stands in the layout

    // "an integer", "a string", "a boolean", "an identifier", "a set": for messages.
    static const char* KindName(Kind kind);
};
