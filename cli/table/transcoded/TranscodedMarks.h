// The marks of a table's code set for s2t and t2s (--table): the code set that a table's
// language driver or .cpg file names, and the marks of a table written in a code set. A table
// written in UTF-8 gets the marks that GDAL itself writes for one: a .cpg file holding "UTF-8",
// which GDAL and the programs on it read before the language driver, and the language driver
// 0x00, "no code page", so that a reader that knows only the byte takes no legacy code page for
// it (LibreOffice writes 0x00 for UTF-8 too). Pure functions; use them from any thread.
#pragma once

#include "Transcoder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code set that the language driver names: 0x4D and 0x7A code page 936, 0x4F and 0x78
// code page 950; nothing for any other value.
std::optional<cvconvert::TextCode> LanguageDriverTextCode(std::uint8_t driver);

// The code set that the text of a .cpg file names (blanks and line ends around the name
// dropped, case ignored): the names of code page 936 and 950 that table mode knows, and
// UTF-8, UTF8 and 65001; nothing for any other.
std::optional<cvconvert::TextCode> CodePageFileTextCode(std::string_view text);

// The language driver of a table written in `to`: 0x00 for UTF-8; for code page 936, 0x7A, or
// 0x4D when `input`, the input's, is one of the older drivers 0x4D and 0x4F; for code page
// 950 likewise 0x78 or 0x4F.
std::uint8_t LanguageDriverFor(cvconvert::TextCode to, std::uint8_t input);

// The text of the .cpg file of a table written in `to`: "UTF-8", "936" or "950".
std::string CodePageFileFor(cvconvert::TextCode to);
