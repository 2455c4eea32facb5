// AnsiString: a counted string of 8-bit bytes in a code page (the system's unless said
// otherwise). Any byte value, zero included, may occur; nothing here treats it as Unicode.
#pragma once

#include <string>

using AnsiString = std::string;
