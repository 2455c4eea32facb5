// The system code page: one per process, like the Windows ANSI code page it stands for.
// Taken once from the locale (LC_ALL, LC_CTYPE, LANG, the first that is set): a GB2312,
// GBK or GB18030 code set, or zh_CN/zh_SG, gives 936; everything else gives 950.
#pragma once

#include <cstdint>
#include <string_view>

// The code page of the running process, decided on the first call. Thread-safe.
unsigned GetACP();

// The code page that a locale name such as "zh_CN.GB2312" or "en_US.UTF-8" gives.
unsigned CodePageForLocale(std::string_view locale);

// True when `b` begins a double-byte character in the system code page.
bool IsDBCSLeadByte(std::uint8_t b);

// True for a pair of code page 950's extension area C6A1..C8FE (trail bytes 40..7E and
// A1..FE), which windows-950 leaves to private use and which is read and written as
// Big5-HKSCS has it (kana at C6E7..C7F2), the way the conversion tables fill it.
bool InBig5ExtensionArea(std::uint8_t lead, std::uint8_t trail);
