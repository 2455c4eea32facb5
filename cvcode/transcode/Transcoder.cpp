/*
 * Turns the code sets and the mode chosen at run time into one concrete class, since both
 * transcoders take their code sets as template parameters. MakeTranscoder fixes the source,
 * MakeFrom the target, and Make picks between characters and words and passes the variant on. A
 * source equal to the target is an ordinary pair here, because the forms of the hanzi still
 * change.
 */
#include "Transcoder.h"

#include "CharacterTranscoder.h"
#include "WordTranscoder.h"

namespace cvconvert {
namespace {

template <TextCode kFrom, TextCode kTo>
std::unique_ptr<Transcoder> Make(Variant variant, bool byCharacters) {
    if (byCharacters) return std::make_unique<transcode::CharacterTranscoder<kFrom, kTo>>(variant);
    return std::make_unique<transcode::WordTranscoder<kFrom, kTo>>(variant);
}

template <TextCode kFrom>
std::unique_ptr<Transcoder> MakeFrom(Variant variant, bool byCharacters, TextCode to) {
    switch (to) {
        case TextCode::Utf8:
            return Make<kFrom, TextCode::Utf8>(variant, byCharacters);
        case TextCode::Gb2312:
            return Make<kFrom, TextCode::Gb2312>(variant, byCharacters);
        case TextCode::Gbk:
            return Make<kFrom, TextCode::Gbk>(variant, byCharacters);
        case TextCode::Big5:
            return Make<kFrom, TextCode::Big5>(variant, byCharacters);
        case TextCode::Cp950:
            return Make<kFrom, TextCode::Cp950>(variant, byCharacters);
    }
    // Reached when `to` is a value that no case names; the null goes back through MakeTranscoder,
    // so a code set added to TextCode needs a case in both switches.
    return nullptr;
}

}  // namespace

std::unique_ptr<Transcoder> MakeTranscoder(Variant variant, bool byCharacters, TextCode from, TextCode to) {
    switch (from) {
        case TextCode::Utf8:
            return MakeFrom<TextCode::Utf8>(variant, byCharacters, to);
        case TextCode::Gb2312:
            return MakeFrom<TextCode::Gb2312>(variant, byCharacters, to);
        case TextCode::Gbk:
            return MakeFrom<TextCode::Gbk>(variant, byCharacters, to);
        case TextCode::Big5:
            return MakeFrom<TextCode::Big5>(variant, byCharacters, to);
        case TextCode::Cp950:
            return MakeFrom<TextCode::Cp950>(variant, byCharacters, to);
    }
    return nullptr;
}

}  // namespace cvconvert
