// The streaming contract that every converter of cvconv keeps, so that its modes (text,
// table) and its parallel driver treat the character tables and the word-aware converter
// alike. Bytes are code-page bytes, never Unicode; a conversion keeps the length of its
// input, so every character of the output sits at the offset of its source.
#pragma once

#include "CodeSet.h"
#include "Findings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cvconvert {

class Converter {
public:
    virtual ~Converter() = default;

    // Converts data[0..n) in place and returns how many bytes are done. With `final` the
    // buffer ends the text and all n are done. Without it, the n - done bytes after the done
    // ones are context that the converter still needs: the caller keeps them unchanged and
    // passes them again at the start of the next piece, followed by the bytes that come
    // next; never more than MaxCarry() bytes are kept back. Converting a text piece by piece
    // in this way gives exactly the bytes of converting it at once. When `findings` is given,
    // what the conversion meets is added to it, at offsets findings->base + i (one that keeps
    // no places is given the same counts, and may be counted by a faster path); without it
    // nothing is counted and the conversion takes its fastest path.
    virtual std::size_t Convert(char* data, std::size_t n, bool final, Findings* findings) = 0;

    // The most bytes that Convert keeps back from a piece that is not final.
    virtual std::size_t MaxCarry() const = 0;

    // Whether a text may be cut right after the byte `b`: the parts converted each as a
    // whole text (final) and joined give the bytes of converting it at once.
    virtual bool CutsAfter(std::uint8_t b) const = 0;

    // A converter of the same kind and direction with its own working state, for another
    // thread.
    virtual std::unique_ptr<Converter> Clone() const = 0;
};

// The character-table converter: the scan of the code set `set`, one code pair at a time, as
// TCvCode converts GB2312 and Big5 (and cvconv code pages 936 and 950, whose GB2312 and Big5
// pairs convert alike): stateless, carries at most one byte.
std::unique_ptr<Converter> MakeCharacterConverter(cvscan::CodeSet set);

}  // namespace cvconvert
