#include "FileNames.h"

#include "SysCodePage.h"

#include <cstdint>
#include <string_view>

namespace {

constexpr char kPathDelim = '/';

// Index of the last single-byte character of `s` that appears in `chars`, walking the
// string character by character so that trail bytes are skipped; npos when none.
std::size_t lastDelimiter(const AnsiString& s, std::string_view chars) {
    std::size_t found = AnsiString::npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        // '/' and '.' are never the second byte of a character in code page 936 or 950, nor
        // any byte of a longer one in UTF-8, so a lead byte before one stands alone.
        if (IsDBCSLeadByte(b) && i + 1 < s.size() && s[i + 1] != '/' && s[i + 1] != '.') {
            ++i;
        } else if (chars.find(s[i]) != std::string_view::npos) {
            found = i;
        }
    }
    return found;
}

}  // namespace

AnsiString ExtractFilePath(const AnsiString& path) {
    const std::size_t i = lastDelimiter(path, {&kPathDelim, 1});
    return i == AnsiString::npos ? AnsiString() : path.substr(0, i + 1);
}

AnsiString ExtractFileName(const AnsiString& path) {
    const std::size_t i = lastDelimiter(path, {&kPathDelim, 1});
    return i == AnsiString::npos ? path : path.substr(i + 1);
}

AnsiString ChangeFileExt(const AnsiString& name, const AnsiString& extension) {
    static constexpr char kDotOrDelim[] = {'.', kPathDelim};
    const std::size_t i = lastDelimiter(name, {kDotOrDelim, 2});
    if (i == AnsiString::npos || name[i] != '.') return name + extension;
    return name.substr(0, i) + extension;
}
