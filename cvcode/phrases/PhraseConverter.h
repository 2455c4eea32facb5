// The word-aware GB2312 to Big5 converter: each run of hanzi is split into the words of a
// word list (the split of lowest total cost over all the words that the run holds, ties to
// the longer word), each word written in its Big5 form from a phrase dictionary, and each
// character outside a listed form as its own most common traditional form. Everything else
// converts as the character tables do, so that only runs of hanzi can differ from them. A
// first pass writes every pair in its own form and, by a small filter in front of the word
// data, finds the few runs that a split or the context may write otherwise; only those are
// split. Bytes in and out are code-page bytes; every code pair stays two bytes. One converter
// per thread (Clone for another): it holds fixed working arrays for a run of kPhraseMaxRun
// hanzi and a stretch of text (about 200 KB, so that nothing needs an allocation); the word
// data is constant and shared, and so is the table of every pair's form, made on first use.
#pragma once

#include "Converter.h"
#include "CvcodeScan.h"

namespace cvconvert {

// The most hanzi that one run is split as: a longer run is cut after this many, and each
// part is split on its own, so that a piece never has to carry more.
inline constexpr std::size_t kPhraseMaxRun = 8192;

// The word-aware converter of the direction: GB2312 to Big5 (words.txt, the context
// model), or Big5 to GB2312 (words_big5.txt). Its first pass over the text takes the steps of
// the path that the scan takes (cvscan::ChosenPath).
std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction = cvscan::Direction::GBtoBIG5);
// The same with the first pass by the steps of `path`, one that the processor runs
// (cvscan::RunnablePaths), for the tests and benchmarks: each gives the same bytes.
std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction, cvscan::ScanPath path);

// The reference that the converter is tested against: every run of hanzi split and weighed
// by the context model, where the converter skips those that its run filter and the word
// data's flags show cannot change (the same bytes, more slowly).
std::unique_ptr<Converter> MakeReferencePhraseConverter(cvscan::Direction direction);

// The same converter with the portable steps alone (the plain twin of the SSE2 steps),
// built into the tests and the fuzz target only (PhraseConverter.cpp with
// PHRASES_PLAIN_TWIN and CVSCAN_PORTABLE).
namespace plain {
std::unique_ptr<Converter> MakePhraseConverter(cvscan::Direction direction);
}  // namespace plain

// The size in bytes of the direction's word data (and context model) in the program.
std::size_t PhraseDataBytes(cvscan::Direction direction = cvscan::Direction::GBtoBIG5);

}  // namespace cvconvert
