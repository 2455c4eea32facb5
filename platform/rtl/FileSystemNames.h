// Names of files and folders at the file system's edge. The program holds a name as bytes in
// the system code page (936 or 950), as the file dialog gives it and as it is shown; the file
// system names files in UTF-8 (Linux). These functions are the one place where a name is
// turned from one into the other, as the Windows ANSI file functions do it: code page 936
// as CP936, 950 as CP950 with its extension area C6A1..C8FE as Big5-HKSCS has it (the way
// the screen shows it), through the C library's iconv. Thread-safe.
#pragma once

#include "AnsiString.h"

#include <optional>
#include <string>

// `name` (bytes in `codePage`) in UTF-8. Throws Exception naming the name and the first
// bytes that are no character of the code page.
std::string ToFileSystemName(const AnsiString& name, unsigned codePage);
std::string ToFileSystemName(const AnsiString& name);  // in the system code page

// `name` (UTF-8) in `codePage`, or nothing when it is not UTF-8 or holds a character that
// the code page cannot hold.
std::optional<AnsiString> TryFromFileSystemName(const std::string& name, unsigned codePage);
// The same, throwing Exception naming the name (what the code page cannot hold shown as
// '?') and the first character at fault, "U+00E9".
AnsiString FromFileSystemName(const std::string& name, unsigned codePage);
AnsiString FromFileSystemName(const std::string& name);  // in the system code page
