/*
 * Chooses code page 936 or 950 from a locale name and classifies bytes of double-byte text. GetACP
 * passes the environment's locale through CodePageForLocale once and keeps the answer. The two
 * byte tests use fixed ranges and do not consult it.
 */
#include "SysCodePage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

unsigned codePageFromEnvironment() {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(var);
        // An empty variable counts as unset, so an empty LC_ALL falls through to LC_CTYPE.
        if (value != nullptr && *value != '\0') return CodePageForLocale(value);
    }
    return CodePageForLocale("");
}

}  // namespace

unsigned CodePageForLocale(std::string_view locale) {
    const std::string name = lowered(locale);
    const auto dot = name.find('.');
    const std::string territory = name.substr(0, std::min(dot, name.find('@')));
    const std::string codeset = dot == std::string::npos ? "" : name.substr(dot + 1);
    for (const char* simplified : {"gb2312", "gbk", "gb18030", "euccn", "euc-cn", "cp936"}) {
        if (codeset.rfind(simplified, 0) == 0) return 936;
    }
    // The code set outranks the territory: "zh_CN.Big5" returns 950 here, before zh_cn is looked
    // at.
    if (codeset.rfind("big5", 0) == 0 || codeset.rfind("cp950", 0) == 0) return 950;
    if (territory == "zh_cn" || territory == "zh_sg") return 936;
    // zh_TW, zh_HK and every other locale: the traditional Chinese code page, in which
    // the program's own texts are written.
    return 950;
}

unsigned GetACP() {
    static const unsigned codePage = codePageFromEnvironment();
    return codePage;
}

bool InBig5ExtensionArea(std::uint8_t lead, std::uint8_t trail) {
    const unsigned code = unsigned(lead) << 8 | trail;
    // The range alone is not enough: C780 lies between C6A1 and C8FE, but its trail byte 80 falls
    // in the gap.
    return code >= 0xC6A1 && code <= 0xC8FE && ((trail >= 0x40 && trail <= 0x7E) || trail >= 0xA1);
}

bool IsDBCSLeadByte(std::uint8_t b) {
    // Code pages 936 and 950 both take 0x81..0xFE as lead bytes.
    return b >= 0x81 && b <= 0xFE;
}
