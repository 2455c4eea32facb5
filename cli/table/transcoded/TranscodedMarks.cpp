/*
 * Translates between a table's code page marks and the transcoder's code sets, in both directions.
 * Reading relies on the mark tables of CodePageMarks.h and adds the UTF-8 names, which those marks
 * have no value for; writing picks a driver byte and a .cpg text that name the same code set.
 */
#include "table/transcoded/TranscodedMarks.h"

#include "table/CodePageMarks.h"

#include <algorithm>
#include <cctype>

using cvconvert::TextCode;

namespace {

// Both are marked as code page 936, so a GB2312 table reads back as GBK.
bool IsLegacyGb(TextCode code) { return code == TextCode::Gbk || code == TextCode::Gb2312; }

std::optional<TextCode> OfMarked(std::optional<MarkedCodePage> marked) {
    if (!marked) return std::nullopt;
    return *marked == MarkedCodePage::GBK ? TextCode::Gbk : TextCode::Cp950;
}

}  // namespace

std::optional<TextCode> LanguageDriverTextCode(std::uint8_t driver) {
    return OfMarked(LanguageDriverCodePage(driver));
}

std::optional<TextCode> CodePageFileTextCode(std::string_view text) {
    std::string name(CodePageFileName(text));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
    if (name == "UTF-8" || name == "UTF8" || name == "65001") return TextCode::Utf8;
    return OfMarked(CodePageFileCodePage(text));
}

std::uint8_t LanguageDriverFor(TextCode to, std::uint8_t input) {
    if (to == TextCode::Utf8) return 0x00;
    // The older style is kept across code pages: input 0x4F written as GBK gives 0x4D, not 0x7A.
    const bool older = input == 0x4D || input == 0x4F;
    if (IsLegacyGb(to)) return older ? 0x4D : 0x7A;
    return older ? 0x4F : 0x78;
}

std::string CodePageFileFor(TextCode to) {
    if (to == TextCode::Utf8) return "UTF-8";
    return IsLegacyGb(to) ? "936" : "950";
}
