#include "Report.h"

#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

using cvconvert::Finding;

namespace {

struct CodeSets {
    const char* direction;  // the direction, as people name it
    const char* source;     // the code set read, as people name it
    const char* target;
    const char* wider;        // a wider code set whose characters a passed pair may be, or null
    const char* sourceIconv;  // as iconv(3) does
    const char* widerIconv;
};

// What cvconv reads: code page 936 (GBK), whose every character is a pair; code page 950,
// whose user-defined pairs Big5-HKSCS gives characters.
CodeSets CodeSetsOf(cvscan::Direction direction) {
    if (direction == cvscan::Direction::GBtoBIG5)
        return {"GB2312 to Big5", "GBK", "Big5", nullptr, "CP936", nullptr};
    return {"Big5 to GB2312", "Big5", "GB2312", "Big5-HKSCS", "CP950", "BIG5-HKSCS"};
}

// The code set of the user's locale, as the environment chooses it; ASCII when the
// environment names a locale that is not installed, as for every program of the system.
std::string LocaleCodeSet() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return "ANSI_X3.4-1968";
    std::string codeSet = nl_langinfo_l(CODESET, locale);
    freelocale(locale);
    return codeSet;
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char two[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        if (i > 0) out += ' ';
        out += two;
    }
    return out;
}

std::string Count(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

}  // namespace

// One iconv(3) conversion of a two-byte character into the locale's code set.
class Report::Transcoder {
public:
    Transcoder(const char* from, const std::string& to) : cd_(iconv_open(to.c_str(), from)) {}
    ~Transcoder() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Transcoder(const Transcoder&) = delete;
    Transcoder& operator=(const Transcoder&) = delete;

    // The one character that the two bytes spell together, in the locale's code set; empty
    // when they spell none (the first byte is a character by itself, or no character begins
    // with it), or the locale's code set cannot hold it.
    std::string Character(const std::uint8_t bytes[2]) const {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return "";
        std::string out;
        if (Convert(bytes, 1, out) || errno != EINVAL)
            return "";  // the first byte alone is no character's beginning
        if (!Convert(bytes, 2, out)) return "";
        return out;
    }

private:
    // Converts bytes[0..n) whole into `out`; false with errno set when iconv cannot.
    bool Convert(const std::uint8_t* bytes, std::size_t n, std::string& out) const {
        char in[2] = {static_cast<char>(bytes[0]), static_cast<char>(bytes[1])};
        char buffer[16];
        char* inp = in;
        char* outp = buffer;
        std::size_t inLeft = n, outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1)) return false;
        if (iconv(cd_, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1)) return false;
        out.assign(buffer, outp);
        return true;
    }

    iconv_t cd_;
};

Report::Report(cvscan::Direction direction) : direction_(direction) {
    const CodeSets sets = CodeSetsOf(direction);
    const std::string shown = LocaleCodeSet();
    sourceSet_ = std::make_unique<Transcoder>(sets.sourceIconv, shown);
    if (sets.widerIconv != nullptr) widerSet_ = std::make_unique<Transcoder>(sets.widerIconv, shown);
}

Report::~Report() = default;

void Report::Place(const Finding& finding, std::string place) {
    (finding.kind == Finding::Kind::Blank ? blank_ : passed_).push_back({finding, std::move(place)});
}

std::string Report::Shown(const Finding& finding) const {
    std::string out = Hex(finding.bytes, finding.length);
    if (finding.kind == Finding::Kind::Blank) {
        const std::string c = sourceSet_->Character(finding.bytes);
        if (!c.empty()) out += " \"" + c + '"';
    } else if (widerSet_ != nullptr) {
        // A pair of no character of the source may be one of the wider code set; a stray byte
        // may begin one there with the byte after it.
        const std::string c = widerSet_->Character(finding.bytes);
        const char* wider = CodeSetsOf(direction_).wider;
        if (!c.empty() && finding.length == 2) out += std::string(" (") + wider + " \"" + c + "\")";
        if (!c.empty() && finding.length == 1)
            out += " (" + Hex(finding.bytes, 2) + " is " + wider + " \"" + c + "\")";
    }
    return out;
}

std::string Report::Summary(const cvconvert::Tally& tally) const {
    const CodeSets sets = CodeSetsOf(direction_);
    std::string out = std::string("cvconv: ") + sets.direction + ": " +
                      Count(tally.converted, "code pair", "code pairs") + " converted, " +
                      std::to_string(tally.blank) + " without counterpart, " + std::to_string(tally.passed) +
                      " passed through\n";
    auto list = [&](const char* title, const std::vector<Placed>& placed, std::uint64_t total) {
        if (total == 0) return;
        out += std::string("  ") + title + ":\n";
        for (const Placed& p : placed) out += "    " + p.place + ": " + Shown(p.finding) + '\n';
        if (total > placed.size()) out += "    and " + std::to_string(total - placed.size()) + " more\n";
    };
    list("without counterpart, written as two spaces", blank_, tally.blank);
    list((std::string("in no ") + sets.source + " character, copied unchanged").c_str(), passed_,
         tally.passed);
    return out;
}

std::string Report::StrictMessage(const Finding& finding, const std::string& place) const {
    const CodeSets sets = CodeSetsOf(direction_);
    if (finding.kind == Finding::Kind::Blank)
        return place + ": " + Shown(finding) + " has no counterpart in " + sets.target +
               "; without --strict it becomes two spaces";
    if (finding.length == 2)
        return place + ": pair " + Shown(finding) + " is no " + sets.source +
               " character; without --strict it is copied unchanged";
    return place + ": byte " + Shown(finding) + " is in no " + sets.source +
           " character; without --strict it is copied unchanged";
}
