// The parser of the stored layout format (LAYOUT.md): UTF-8 text in, a tree of objects out.
// It checks only the syntax; what the names mean is the reader's business.
#pragma once

#include "AnsiString.h"
#include "LayoutValue.h"

#include <string_view>
#include <vector>

struct TLayoutProperty {
    AnsiString path;  // "Caption", "Font.Name"
    TLayoutValue value;
};

struct TLayoutObject {
    AnsiString className;
    AnsiString name;
    int line = 0;
    std::vector<TLayoutProperty> properties;  // in the order written
    std::vector<TLayoutObject> children;      // in the order written
};

// Parses `text` into its one root object. Raises Exception
// "<context>, line N: <what was expected>." on a syntax error.
TLayoutObject ParseLayout(std::string_view text, const AnsiString& context);
