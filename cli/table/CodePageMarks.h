// The marks by which a dBASE table names its code page, mapped for a table converted
// between GB2312 and Big5: the language-driver byte of the header, and the text of a .cpg
// file beside the table (the shapefile convention: "936", "GB2312", "BIG5", ...). The
// values are the published ones (the Windows and DOS language drivers of code pages 936
// and 950). Pure functions; use them from any thread.
#pragma once

#include "CodeSet.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The language driver of the converted table when `driver` names the source code page of
// `direction`: 0x7A (cp936, Windows) <-> 0x78 (cp950, Windows), 0x4D (cp936) <-> 0x4F
// (cp950). Any other value (0x00 for none, another code page, or the target's already)
// gives nullopt: the caller keeps the byte and warns.
std::optional<std::uint8_t> ConvertedLanguageDriver(cvscan::Direction direction, std::uint8_t driver);

// The text of the .cpg file of the converted table when `text` names the source code page
// of `direction` (without regard to case, blanks and line ends around the name kept):
// 936, CP936, WINDOWS-936, GB2312, GBK <-> 950, CP950, WINDOWS-950, BIG5 (a name in lower
// case gives one in lower case). Anything else gives nullopt: the caller keeps the file and
// warns.
std::optional<std::string> ConvertedCodePageName(cvscan::Direction direction, std::string_view text);

// The code pages that the marks name.
enum class MarkedCodePage { GBK, Big5 };  // code page 936 (GB2312 is a part of it), 950

// The code page that the language driver `driver` names, of the two: 0x7A and 0x4D name code
// page 936, 0x78 and 0x4F code page 950; nothing for any other value.
std::optional<MarkedCodePage> LanguageDriverCodePage(std::uint8_t driver);
// The name that the text of a .cpg file holds: without the blanks and line ends around it.
std::string_view CodePageFileName(std::string_view text);
// The code page that the text of a .cpg file names (as ConvertedCodePageName reads it), of
// the two; nothing for any other name.
std::optional<MarkedCodePage> CodePageFileCodePage(std::string_view text);

// The code page that `direction` writes, and the one it reads.
MarkedCodePage TargetCodePage(cvscan::Direction direction);
MarkedCodePage SourceCodePage(cvscan::Direction direction);
// Its name in messages: "GBK", "Big5".
const char* CodePageName(MarkedCodePage codePage);
