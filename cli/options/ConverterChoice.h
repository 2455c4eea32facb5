// The converter that the options ask for, the same for every mode of cvconv: a converter of
// code pairs in place (gb2big5, big52gb) or a transcoder (s2t, t2s).
#pragma once

#include "Converter.h"
#include "Transcoder.h"
#include "options/Options.h"
#include "run/StreamConverter.h"

#include <memory>

std::unique_ptr<cvconvert::Converter> MakeConverter(const PairConversion& pairs);

// Precondition: t.from is set (in a table, once the table's code set is known).
std::unique_ptr<cvconvert::Transcoder> MakeTranscoder(const Transcoding& t);

// Either, as the stream loop drives it: the prototype of each thread's converter.
std::unique_ptr<StreamConverter> MakeStreamConverter(const Conversion& conversion);
