// Copying bytes from a file that is read at offsets (a table file, a memo file) to the end of
// an output, a bounded buffer at a time.
#pragma once

#include "AnsiString.h"
#include "io/OutputFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>

// Reads n bytes at `offset` into `buffer` and returns how many it read (fewer at the end).
using ReadAtOffset = std::function<std::size_t(std::uint64_t offset, char* buffer, std::size_t n)>;

// Appends bytes [from, to) that `read` gives to `out`. Raises Exception naming `name` when
// the file ends before `to`, and what the output raises.
void CopyBytes(const ReadAtOffset& read, const AnsiString& name, std::uint64_t from, std::uint64_t to,
               Output& out);
