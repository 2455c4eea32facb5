// Finding a file in one folder by name without regard to ASCII case (bytes >= 0x80 are
// compared exactly, so double-byte names are never folded). Used for tables named in a
// query and for memo files, whose extension's case varies between writers.
#pragma once

#include "AnsiString.h"

#include <string_view>
#include <vector>

// True when `a` and `b` are equal with ASCII letters compared without regard to case.
bool SameTextAscii(std::string_view a, std::string_view b);

// The names of the entries of `folder` that equal `name`: `name` itself alone when such an
// entry exists, else every entry equal to it without regard to case. Empty when the
// folder cannot be read or nothing matches.
std::vector<AnsiString> FindInFolder(const AnsiString& folder, const AnsiString& name);
