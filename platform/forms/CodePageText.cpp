/*
 * Converts between code-page bytes and UTF-16 through ICU, walking 950 text so that each character
 * goes to the right converter. Decoding gathers ordinary bytes into runs and breaks a run where an
 * extension pair needs Big5-HKSCS; encoding goes one character at a time and gives up at the first
 * that fails. The raising form and the search for the offending character are both built on
 * TryFromUnicode, so they agree on what can be written.
 */
#include "CodePageText.h"

#include "Exception.h"
#include "SysCodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU converters are not thread-safe; each call opens its own (a cheap clone of ICU's cached
// shared data) so that the functions here can be called from any thread.
Converter openConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open(name, &status));
    if (U_FAILURE(status)) {
        throw Exception(AnsiString("The ICU converter ") + name +
                        " is not available: " + u_errorName(status) + ".");
    }
    return c;
}

const char* converterName(unsigned codePage) {
    switch (codePage) {
        case 936:
            return "windows-936";
        case 950:
            return "windows-950";
        default:
            throw Exception("Code page " + std::to_string(codePage) +
                            " is not supported; only 936 and 950 are.");
    }
}

QString decodeRun(UConverter* c, const char* bytes, std::size_t size) {
    if (size == 0) return {};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    // Unassigned and illegal sequences become U+FFFD, ICU's substitute for these code pages.
    std::u16string out(size * 2 + 2, u'\0');
    // The call returns the number of UTF-16 units written; resizing to it drops the spare zeros
    // the buffer was filled with.
    const int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes,
                                    static_cast<int32_t>(size), &status);
    if (U_FAILURE(status)) throw Exception(AnsiString("Text could not be decoded: ") + u_errorName(status));
    out.resize(n);
    return QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(out.size()));
}

// Encodes one Unicode run, or nothing when a character cannot be written.
std::optional<std::string> encodeRun(UConverter* c, const char16_t* text, std::size_t size) {
    if (size == 0) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(c);
    // ICU's default callback writes a substitute character and reports success. STOP turns that
    // into an error, which becomes nullopt below. A failure of this call stays in status, and the
    // conversion then does nothing.
    ucnv_setFromUCallBack(c, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::string out(size * 4 + 4, '\0');
    const int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), text,
                                      static_cast<int32_t>(size), &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(n);
    return out;
}

}  // namespace

QString ToUnicode(const AnsiString& bytes, unsigned codePage) {
    Converter main = openConverter(converterName(codePage));
    if (codePage != 950) return decodeRun(main.get(), bytes.data(), bytes.size());

    Converter hkscs;
    QString out;
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // A byte that cannot lead a pair, or the last byte, steps by one. Pairs step by two, so a
        // trail byte is never read as a lead: in A4 C6 E7, C6 belongs to A4 and no extension pair
        // is seen.
        if (lead < 0x81 || lead == 0xFF || i + 1 == bytes.size()) {
            ++i;
            continue;
        }
        const auto trail = static_cast<unsigned char>(bytes[i + 1]);
        if (!InBig5ExtensionArea(lead, trail)) {
            i += 2;
            continue;
        }
        // For 41 C6 E7 42 the run 41 is decoded first, then C6 E7 by Big5-HKSCS, and runStart
        // becomes 3, leaving 42 for the call after the loop.
        out += decodeRun(main.get(), bytes.data() + runStart, i - runStart);
        if (!hkscs) hkscs = openConverter("Big5-HKSCS");
        out += decodeRun(hkscs.get(), bytes.data() + i, 2);
        i += 2;
        runStart = i;
    }
    out += decodeRun(main.get(), bytes.data() + runStart, bytes.size() - runStart);
    return out;
}

QString ToUnicode(const AnsiString& bytes) { return ToUnicode(bytes, GetACP()); }

std::optional<AnsiString> TryFromUnicode(const QString& text, unsigned codePage) {
    // Opened before the text is looked at, so an unsupported code page raises even for empty text.
    Converter main = openConverter(converterName(codePage));
    Converter hkscs;
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    AnsiString out;
    // Character by character, so that one that windows-950 lacks may still be found in the
    // extension area. U+FFFD stands for bytes that were lost already: never written back.
    qsizetype i = 0;
    while (i < text.size()) {
        // A surrogate pair is one character in two units; encoding its halves apart would fail.
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (text[i] == QChar(0xFFFD)) return std::nullopt;
        std::optional<std::string> bytes = encodeRun(main.get(), units + i, width);
        if (codePage == 950 && (!bytes || (bytes->size() == 2 &&
                                           InBig5ExtensionArea(static_cast<unsigned char>((*bytes)[0]),
                                                               static_cast<unsigned char>((*bytes)[1]))))) {
            // Not in windows-950, or mapped into the extension area as private use: take the
            // extension area's own character if Big5-HKSCS puts it there.
            if (!hkscs) hkscs = openConverter("Big5-HKSCS");
            std::optional<std::string> ext = encodeRun(hkscs.get(), units + i, width);
            if (ext && ext->size() == 2 &&
                InBig5ExtensionArea(static_cast<unsigned char>((*ext)[0]),
                                    static_cast<unsigned char>((*ext)[1]))) {
                bytes = ext;
            } else if (bytes) {
                bytes.reset();  // a private-use character standing for an extension cell
            }
        }
        // One character without bytes discards everything gathered so far; callers never get a
        // partial result.
        if (!bytes) return std::nullopt;
        out += *bytes;
        i += width;
    }
    return out;
}

std::optional<char32_t> FirstUnencodable(const QString& text, unsigned codePage) {
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype width = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, width);
        // Testing each character alone repeats the rules of the full conversion, at the cost of
        // opening converters every time, so it suits the failure path. toUcs4 joins a surrogate
        // pair into one code point.
        if (!TryFromUnicode(one, codePage)) return one.toUcs4().constFirst();
        i += width;
    }
    return std::nullopt;
}

AnsiString FromUnicode(const QString& text, unsigned codePage) {
    if (std::optional<AnsiString> bytes = TryFromUnicode(text, codePage)) return *bytes;
    const char32_t bad = FirstUnencodable(text, codePage).value_or(0xFFFD);
    throw Exception(CodePointName(bad) + " cannot be written in code page " + std::to_string(codePage) + ".");
}

AnsiString FromUnicode(const QString& text) { return FromUnicode(text, GetACP()); }

AnsiString CodePointName(char32_t c) {
    char buffer[16];
    // %04X pads but does not cut: 0xE9 gives U+00E9 and 0x20000 gives U+20000. Even eight digits
    // fit in the 16 bytes.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}
