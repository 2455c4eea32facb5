#include "options/ConverterChoice.h"

#include "PhraseConverter.h"

std::unique_ptr<cvconvert::Converter> MakeConverter(const Options& options) {
    if (options.phrases) return cvconvert::MakePhraseConverter(options.direction);
    return cvconvert::MakeCharacterConverter(cvscan::CodePageOf(options.direction));
}
