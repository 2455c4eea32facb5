// Text at the screen's edge: turns byte strings in a Chinese code page into Unicode to be
// drawn, and what the user types back into bytes. Nothing else in the program sees Unicode.
// Code page 936 goes through ICU's "windows-936", 950 through "windows-950", except that for
// 950 the extension area C6A1..C8FE (private use in windows-950) is read and written as
// ICU's "Big5-HKSCS" has it, kana at C6E7..C7F2 included. Thread-safe.
#pragma once

#include "AnsiString.h"

#include <QList>
#include <QString>

#include <optional>

// `bytes` in code page `codePage` (936 or 950) as Unicode. Bytes that the code page cannot
// show come out as U+FFFD; never fails. Raises Exception for another code page.
QString ToUnicode(const AnsiString& bytes, unsigned codePage);
QString ToUnicode(const AnsiString& bytes);  // in the system code page, GetACP()

// `text` in code page `codePage`, or nothing when it holds a character that the code page
// cannot hold (U+FFFD included). Never substitutes '?'.
std::optional<AnsiString> TryFromUnicode(const QString& text, unsigned codePage);

// `text` in code page `codePage` (system code page when omitted). Raises Exception naming
// the first character that the code page cannot hold, as "U+4E2D", and the code page.
AnsiString FromUnicode(const QString& text, unsigned codePage);
AnsiString FromUnicode(const QString& text);

// The first character of `text` (as a code point) that `codePage` cannot hold, if any.
std::optional<char32_t> FirstUnencodable(const QString& text, unsigned codePage);

// "U+00E9": how messages name a character, since the character itself may not be
// writable in the system code page.
AnsiString CodePointName(char32_t c);
