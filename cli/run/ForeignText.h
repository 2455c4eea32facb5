// Whether a text that cvconv is asked to convert is plainly in another code set than the one
// its direction reads: UTF-8 text given to a converter of code page 936 or 950, which would
// turn it into other characters without a word. The test is made on a sample of the text (the
// first 64 KiB of an input, the first texts of a table), in pieces that each are a whole text
// or its beginning (a piece cut by the sample's end or by a field's width may end inside a
// character): the sample looks like UTF-8 when every piece is valid UTF-8, some piece holds a
// multi-byte character, and some byte of 0x80 or above is in no code pair that stands for a
// character of the code page (a stray byte, a pair of a user-defined or unassigned cell). A
// text that the code page reads whole is not refused, however it reads in UTF-8 too, unless
// it begins with UTF-8's byte order mark (EF BB BF), which only UTF-8 text begins with.
// Bytes are taken as they are; not thread-safe, one check a sample.
#pragma once

#include "CodeSet.h"

#include <cstddef>
#include <memory>
#include <string>

// How much of an input the test looks at: its first 64 KiB, or all of it when shorter.
inline constexpr std::size_t kForeignTextSample = 64u << 10;

class ForeignTextCheck {
public:
    // A check of text that is to be read in the code page `set`.
    explicit ForeignTextCheck(cvscan::CodeSet set);
    ~ForeignTextCheck();
    ForeignTextCheck(const ForeignTextCheck&) = delete;
    ForeignTextCheck& operator=(const ForeignTextCheck&) = delete;

    // Adds the piece data[0..n) to the sample: a whole text, or with `cut` only the beginning
    // of one (the last character may be cut off).
    void Add(const char* data, std::size_t n, bool cut);

    // Whether the sample looks like UTF-8 text and is not text of the code page: the text is to
    // be refused unless --force.
    bool LooksLikeUtf8() const { return utf8_ && multiByte_ && (!codePage_ || byteOrderMark_); }

    // Whether every piece so far is text of the code page.
    bool AllCodePageText() const { return codePage_; }

private:
    class Utf8Decoder;

    cvscan::CodeSet set_;
    std::unique_ptr<Utf8Decoder> utf8Decoder_;
    bool first_ = true;           // no piece yet
    bool utf8_ = true;            // every piece so far is valid UTF-8
    bool multiByte_ = false;      // some piece holds a byte of 0x80 or above
    bool byteOrderMark_ = false;  // the first piece begins with EF BB BF
    bool codePage_ = true;        // every piece so far is text of the code page
};

// Whether every byte of 0x80 or above in data[0..n), read from the left as the scan reads
// pairs, is in a code pair that stands for a character of the code page `set` (one it assigns,
// or one the tables convert; PairTables.h): a stray byte, a user-defined pair or an unassigned
// cell (which the scan copies, or writes as two spaces) is none. With `cut`, a last byte that
// could begin a pair is allowed.
bool IsCodePageText(cvscan::CodeSet set, const char* data, std::size_t n, bool cut);

// The words of text mode's refusal, after "NAME: ": "this looks like UTF-8 text, not GBK;
// convert it with iconv first, or add --force" (Big5 for big52gb).
std::string ForeignTextMessage(cvscan::Direction direction);
