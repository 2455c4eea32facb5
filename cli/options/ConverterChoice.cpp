#include "options/ConverterChoice.h"

#include "PhraseConverter.h"

std::unique_ptr<cvconvert::Converter> MakeConverter(const PairConversion& pairs) {
    if (pairs.phrases) return cvconvert::MakePhraseConverter(pairs.direction);
    return cvconvert::MakeCharacterConverter(cvscan::CodePageOf(pairs.direction));
}
