/*
 * Builds the converter that the parsed options call for: the alternative held by the variant
 * decides between pair converter and transcoder, and each goes into its accounting class.
 */
#include "options/ConverterChoice.h"

#include "PhraseConverter.h"
#include "run/AccountedConverter.h"
#include "run/AccountedTranscoder.h"

std::unique_ptr<cvconvert::Converter> MakeConverter(const PairConversion& pairs) {
    if (pairs.phrases) return cvconvert::MakePhraseConverter(pairs.direction);
    return cvconvert::MakeCharacterConverter(cvscan::CodePageOf(pairs.direction));
}

std::unique_ptr<cvconvert::Transcoder> MakeTranscoder(const Transcoding& t) {
    return cvconvert::MakeTranscoder(t.variant, t.byCharacters, *t.from, t.to);
}

std::unique_ptr<StreamConverter> MakeStreamConverter(const Conversion& conversion) {
    // The converter made here lives only to the end of the return statement, so the wrapper must
    // not hold on to a reference to it.
    if (const PairConversion* pairs = std::get_if<PairConversion>(&conversion))
        return std::make_unique<AccountedConverter>(*MakeConverter(*pairs));
    return std::make_unique<AccountedTranscoder>(*MakeTranscoder(std::get<Transcoding>(conversion)));
}
