#include "FileSystemNames.h"

#include "Exception.h"
#include "SysCodePage.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <string_view>

namespace {

// One iconv conversion descriptor, opened for one call.
class TIconv {
public:
    TIconv(const char* to, const char* from) : cd_(::iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw Exception(std::string("The C library cannot convert from ") + from + " to " + to + ".");
    }
    ~TIconv() { ::iconv_close(cd_); }
    TIconv(const TIconv&) = delete;
    TIconv& operator=(const TIconv&) = delete;

    // Converts as much of `in` as it can, appending to `out`; returns how many bytes of
    // `in` it took (all of them unless it met a sequence it cannot convert).
    std::size_t Convert(std::string_view in, std::string& out) {
        ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* from = const_cast<char*>(in.data());
        std::size_t left = in.size();
        char buffer[256];
        while (left > 0) {
            char* to = buffer;
            std::size_t room = sizeof buffer;
            const std::size_t done = ::iconv(cd_, &from, &left, &to, &room);
            out.append(buffer, static_cast<std::size_t>(to - buffer));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) break;
        }
        if (left == 0) {
            char* to = buffer;
            std::size_t room = sizeof buffer;
            ::iconv(cd_, nullptr, nullptr, &to, &room);  // a stateful encoding's end
            out.append(buffer, static_cast<std::size_t>(to - buffer));
        }
        return in.size() - left;
    }

private:
    iconv_t cd_;
};

const char* CodeSet(unsigned codePage) {
    switch (codePage) {
        case 936:
            return "CP936";
        case 950:
            return "CP950";
        default:
            throw Exception("Code page " + std::to_string(codePage) +
                            " is not supported; only 936 and 950 are.");
    }
}

bool IsAscii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string HexByte(unsigned char b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

// The length of the UTF-8 sequence that `lead` opens (1 for a byte that opens none).
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The code point of the UTF-8 sequence at the start of `s`, for messages.
char32_t CodePoint(std::string_view s) {
    const auto lead = static_cast<unsigned char>(s[0]);
    const std::size_t n = std::min(Utf8Length(lead), s.size());
    char32_t c = n == 1 ? lead : lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[k]) & 0x3F);
    return c;
}

// `name` in `codePage`, or the offset of the first character (UTF-8 sequence) that does not
// convert in `failedAt`.
std::optional<AnsiString> Encode(const std::string& name, unsigned codePage, std::size_t* failedAt) {
    if (IsAscii(name)) return name;
    TIconv main(CodeSet(codePage), "UTF-8");
    std::optional<TIconv> extension;
    AnsiString out;
    std::size_t at = 0;
    while (at < name.size()) {
        at += main.Convert(std::string_view(name).substr(at), out);
        if (at == name.size()) break;
        // Not in the code page: for 950, a character of the extension area may be.
        const std::size_t length =
            std::min(Utf8Length(static_cast<unsigned char>(name[at])), name.size() - at);
        AnsiString one;
        if (codePage == 950) {
            if (!extension) extension.emplace("BIG5-HKSCS", "UTF-8");
            if (extension->Convert(std::string_view(name).substr(at, length), one) != length ||
                one.size() != 2 ||
                !InBig5ExtensionArea(static_cast<unsigned char>(one[0]), static_cast<unsigned char>(one[1])))
                one.clear();
        }
        if (one.empty()) {
            if (failedAt != nullptr) *failedAt = at;
            return std::nullopt;
        }
        out += one;
        at += length;
    }
    return out;
}

}  // namespace

std::string ToFileSystemName(const AnsiString& name, unsigned codePage) {
    if (IsAscii(name)) return name;
    TIconv main("UTF-8", CodeSet(codePage));
    std::optional<TIconv> extension;
    std::string out;
    // Character by character runs: for 950, a pair in the extension area goes through
    // Big5-HKSCS, the rest through CP950.
    std::size_t runStart = 0;
    const auto flush = [&](std::size_t end) {
        const std::size_t done = main.Convert(std::string_view(name).substr(runStart, end - runStart), out);
        if (runStart + done != end) {
            const std::size_t bad = runStart + done;
            std::string bytes = HexByte(static_cast<unsigned char>(name[bad]));
            if (bad + 1 < name.size()) bytes += " " + HexByte(static_cast<unsigned char>(name[bad + 1]));
            throw Exception("The file name '" + name + "' holds the bytes " + bytes + " at position " +
                            std::to_string(bad + 1) + ", which are no character of code page " +
                            std::to_string(codePage) + ".");
        }
    };
    std::size_t i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        if (!IsDBCSLeadByte(lead) || i + 1 == name.size()) {
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(name[i + 1]);
        if (codePage == 950 && InBig5ExtensionArea(lead, trail)) {
            flush(i);
            if (!extension) extension.emplace("UTF-8", "BIG5-HKSCS");
            runStart = i;
            if (extension->Convert(std::string_view(name).substr(i, 2), out) != 2) {
                flush(i + 2);  // throws, naming the pair
            }
            i += 2;
            runStart = i;
            continue;
        }
        i += 2;
    }
    flush(name.size());
    return out;
}

std::string ToFileSystemName(const AnsiString& name) { return ToFileSystemName(name, GetACP()); }

std::optional<AnsiString> TryFromFileSystemName(const std::string& name, unsigned codePage) {
    return Encode(name, codePage, nullptr);
}

AnsiString FromFileSystemName(const std::string& name, unsigned codePage) {
    std::size_t failedAt = 0;
    if (std::optional<AnsiString> bytes = Encode(name, codePage, &failedAt)) return *bytes;
    // The name as far as it can be written, each character that cannot as '?'.
    AnsiString shown;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length =
            std::min(Utf8Length(static_cast<unsigned char>(name[at])), name.size() - at);
        shown += Encode(name.substr(at, length), codePage, nullptr).value_or("?");
        at += length;
    }
    const std::string_view bad = std::string_view(name).substr(failedAt);
    const auto lead = static_cast<unsigned char>(bad[0]);
    char what[32];
    if (lead >= 0xC0 && bad.size() >= Utf8Length(lead))
        std::snprintf(what, sizeof what, "U+%04X", static_cast<unsigned>(CodePoint(bad)));
    else
        std::snprintf(what, sizeof what, "the byte 0x%02X", lead);
    throw Exception("The file name '" + shown + "' holds " + what + ", which code page " +
                    std::to_string(codePage) + " cannot hold.");
}

AnsiString FromFileSystemName(const std::string& name) { return FromFileSystemName(name, GetACP()); }
