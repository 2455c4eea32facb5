// The streaming contract of the conversions whose output may differ in length from their input:
// s2t and t2s, which read and write UTF-8 as well as the two legacy code sets. It is the
// contract of Converter (pieces, carry, cuts, clones) with the output in a buffer of its own;
// findings are placed in the input's bytes. Each character keeps its place in the order of the
// text; everything that is no CJK character is copied byte for byte.
#pragma once

#include "Findings.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cvconvert {

// The code sets that s2t and t2s read and write. GB2312 and Big5 are the window's code
// sets, read and written as cvconv reads and writes code pages 936 and 950 but holding only
// their own pairs.
enum class TextCode { Utf8, Gb2312, Gbk, Big5, Cp950 };

// Which way the characters go: simplified to traditional (Taiwan), or back.
enum class Variant { S2T, T2S };

class Transcoder {
public:
    virtual ~Transcoder() = default;

    struct Done {
        std::size_t read;     // input bytes done
        std::size_t written;  // output bytes written for them
    };

    // Converts in[0..n) into out, which has room for OutputBound(n) bytes, and says how many
    // input bytes are done and how many bytes they gave (the bytes of out after those are
    // scratch: the conversion may have written there). With `final` the input ends the text
    // and all n are done; without it, the n - read bytes after the done ones are context that
    // the transcoder still needs: the caller passes them again at the start of the next piece,
    // followed by the bytes that come next; never more than MaxCarry() bytes are kept back.
    // Converting a text piece by piece in this way gives exactly the bytes of converting it
    // at once. When `findings` is given, what the conversion meets is added to it at offsets
    // findings->base + i of the input; without it nothing is counted.
    virtual Done Convert(const char* in, std::size_t n, bool final, char* out, Findings* findings) = 0;

    // The most output bytes that n input bytes may give.
    virtual std::size_t OutputBound(std::size_t n) const = 0;

    // The most bytes that Convert keeps back from a piece that is not final.
    virtual std::size_t MaxCarry() const = 0;

    // Whether a text may be cut right after the input byte `b`: the parts converted each as a
    // whole text (final) and joined give the bytes of converting it at once.
    virtual bool CutsAfter(std::uint8_t b) const = 0;

    // A transcoder of the same kind with its own working state, for another thread.
    virtual std::unique_ptr<Transcoder> Clone() const = 0;
};

// The conversion of `variant` from text in `from` to text in `to`: by words as the word-aware
// converter chooses (the same word data and context model), or, with `byCharacters`, each
// character as its own form (the form that the word-aware converter gives a character outside
// words). A character that `to` cannot hold is written as two spaces and counted blank;
// input that is no character of `from` is copied unchanged and counted passed.
std::unique_ptr<Transcoder> MakeTranscoder(Variant variant, bool byCharacters, TextCode from, TextCode to);

}  // namespace cvconvert
