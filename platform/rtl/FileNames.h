// File-name functions on byte strings in the system code page, or in the file system's
// UTF-8. The path delimiter is '/'. A byte that is the second byte of a double-byte
// character is never taken for a delimiter or a dot; '/' and '.' themselves are never
// taken for second bytes (they are none in valid 936 or 950 text, nor part of a UTF-8
// sequence), so that a UTF-8 path splits where it should.
#pragma once

#include "AnsiString.h"

// The folder part of `path`: everything up to and including the last delimiter, or
// the empty string when there is none.
AnsiString ExtractFilePath(const AnsiString& path);

// The file-name part of `path`: everything after the last delimiter.
AnsiString ExtractFileName(const AnsiString& path);

// `name` with its extension (the last dot after the last delimiter, and what follows)
// replaced by `extension`, which should start with a dot or be empty. A name without
// an extension gets `extension` appended.
AnsiString ChangeFileExt(const AnsiString& name, const AnsiString& extension);
