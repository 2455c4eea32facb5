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
