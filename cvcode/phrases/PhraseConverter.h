// The word-aware GB2312 to Big5 converter: each run of hanzi is split into the words of a
// word list (the split of lowest total cost over all the words that the run holds, ties to
// the longer word), each word written in its Big5 form from a phrase dictionary, and each
// character outside a listed form as its own most common traditional form. Everything else
// converts as the character tables do, so that only runs of hanzi can differ from them. Bytes
// in and out are code-page bytes; every code pair stays two bytes. One converter per thread
// (Clone for another): it holds fixed working arrays for a run of kPhraseMaxRun hanzi (about
// 120 KB, so that a run needs no allocation); the word data is constant and shared.
#pragma once

#include "Converter.h"

namespace cvconvert {

// The most hanzi that one run is split as: a longer run is cut after this many, and each
// part is split on its own, so that a piece never has to carry more.
inline constexpr std::size_t kPhraseMaxRun = 8192;

// The word-aware converter of the direction: GB2312 to Big5 (words.txt, the context
// model), or Big5 to GB2312 (words_big5.txt).
std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction = cvscan::Direction::GBtoBIG5);

// The same converter with the portable steps alone (the plain twin of the SSE2 steps),
// built into the tests and the fuzz target only (PhraseConverter.cpp with
// PHRASES_PLAIN_TWIN and CVSCAN_PORTABLE).
namespace plain {
std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction);
}

// The size in bytes of the direction's word data (and context model) in the program.
std::size_t PhraseDataBytes(cvscan::Direction direction = cvscan::Direction::GBtoBIG5);

}  // namespace cvconvert
