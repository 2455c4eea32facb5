#include "report/AccountText.h"

#include "report/Words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

using cvconvert::Finding;

namespace {

using cvconvert::TextCode;

// How iconv(3) reads a code set of s2t and t2s, to show a character of it: the code pages
// whose subsets GB2312 and Big5 are.
const char* IconvName(TextCode code) {
    switch (code) {
        case TextCode::Utf8:
            return "UTF-8";
        case TextCode::Gb2312:
        case TextCode::Gbk:
            return "CP936";
        case TextCode::Big5:
        case TextCode::Cp950:
            return "CP950";
    }
    return "UTF-8";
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

}  // namespace

// One iconv(3) conversion of a character of several bytes into the locale's code set.
class AccountText::IconvCharacters {
public:
    IconvCharacters(const char* from, const std::string& to) : cd_(iconv_open(to.c_str(), from)) {}
    ~IconvCharacters() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    IconvCharacters(const IconvCharacters&) = delete;
    IconvCharacters& operator=(const IconvCharacters&) = delete;

    // The one character that bytes[0..n) spell together, in the locale's code set; empty
    // when they spell none (the first byte is a character by itself, or no character begins
    // with it), or the locale's code set cannot hold it.
    std::string Character(const std::uint8_t* bytes, std::size_t n) const {
        if (cd_ == reinterpret_cast<iconv_t>(-1) || n == 0) return "";
        std::string out;
        if (n > 1 && (Convert(bytes, 1, out) || errno != EINVAL))
            return "";  // the first byte alone is no character's beginning
        if (!Convert(bytes, n, out)) return "";
        return out;
    }

private:
    // Converts bytes[0..n) whole into `out`; false with errno set when iconv cannot.
    bool Convert(const std::uint8_t* bytes, std::size_t n, std::string& out) const {
        char in[8];
        if (n > sizeof in) return false;
        std::copy(bytes, bytes + n, in);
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

// What cvconv reads: code page 936 (GBK), whose every character is a pair; code page 950,
// whose user-defined pairs Big5-HKSCS gives characters.
AccountText::AccountText(cvscan::Direction direction)
    : sets_(direction == cvscan::Direction::GBtoBIG5
                ? CodeSets{"", "GBK", "Big5", nullptr, "CP936", nullptr, "code pair", "code pairs"}
                : CodeSets{"", "Big5", "GB2312", "Big5-HKSCS", "CP950", "BIG5-HKSCS", "code pair",
                           "code pairs"}) {}

AccountText::AccountText(cvconvert::Variant variant, TextCode from, TextCode to)
    : sets_{variant == cvconvert::Variant::S2T ? "s2t" : "t2s",
            TextCodeName(from),
            TextCodeName(to),
            from == TextCode::Cp950 ? "Big5-HKSCS" : nullptr,
            IconvName(from),
            from == TextCode::Cp950 ? "BIG5-HKSCS" : nullptr,
            "character",
            "characters"} {}

AccountText::~AccountText() = default;

const char* SourceCodeSetName(cvscan::Direction direction) {
    return direction == cvscan::Direction::GBtoBIG5 ? "GBK" : "Big5";
}

const char* TextCodeName(TextCode code) {
    switch (code) {
        case TextCode::Utf8:
            return "UTF-8";
        case TextCode::Gb2312:
            return "GB2312";
        case TextCode::Gbk:
            return "GBK";
        case TextCode::Big5:
        case TextCode::Cp950:
            return "Big5";
    }
    return "?";
}

std::string AccountText::Direction() const {
    return (sets_.name.empty() ? "" : sets_.name + ", ") + sets_.source + " to " + sets_.target;
}

std::string AccountText::Counts(const cvconvert::Tally& tally, const std::string& blankWhere,
                                const std::string& passedWhere) const {
    return Counted(tally.converted, sets_.one, sets_.many) + " converted, " + std::to_string(tally.blank) +
           " without counterpart" + blankWhere + ", " + std::to_string(tally.passed) + " passed through" +
           passedWhere;
}

std::string AccountText::Shown(const Finding& finding) const {
    const CodeSets& sets = sets_;
    if (!sourceSet_) {  // opened for the first finding shown only
        const std::string shown = LocaleCodeSet();
        sourceSet_ = std::make_unique<IconvCharacters>(sets.sourceIconv, shown);
        if (sets.widerIconv != nullptr) widerSet_ = std::make_unique<IconvCharacters>(sets.widerIconv, shown);
    }
    std::string out = Hex(finding.bytes, finding.length);
    if (finding.kind == Finding::Kind::Blank) {
        const std::string c = sourceSet_->Character(finding.bytes, finding.length);
        if (!c.empty()) out += " \"" + c + '"';
    } else if (finding.length == 2 && widerSet_ != nullptr) {
        // A pair of no character of the source may be one of the wider code set. (A byte
        // passed alone begins none there: its next byte is no trail of either.)
        const std::string c = widerSet_->Character(finding.bytes, finding.length);
        if (!c.empty()) out += std::string(" (") + sets.wider + " \"" + c + "\")";
    }
    return out;
}

std::string AccountText::Places(const Account& account,
                                const std::function<std::string(const Placed&)>& placeOf) const {
    const CodeSets& sets = sets_;
    std::string out;
    auto list = [&](const std::string& title, Finding::Kind kind, std::uint64_t total) {
        if (total == 0) return;
        const std::vector<Placed>& kept = account.First(kind);
        out += "  " + title + ":\n";
        for (const Placed& p : kept) out += "    " + placeOf(p) + ": " + Shown(p.finding) + '\n';
        if (total > kept.size()) out += "    and " + std::to_string(total - kept.size()) + " more\n";
    };
    list("without counterpart, written as two spaces", Finding::Kind::Blank, account.Total().blank);
    list(std::string("in no ") + sets.source + " character, copied unchanged", Finding::Kind::Passed,
         account.Total().passed);
    return out;
}

std::string AccountText::StrictMessage(const Finding& finding, const std::string& place) const {
    const CodeSets& sets = sets_;
    if (finding.kind == Finding::Kind::Blank)
        return place + ": " + Shown(finding) + " has no counterpart in " + sets.target +
               "; without --strict it becomes two spaces";
    if (finding.length > 1)
        return place + (std::string_view(sets.source) == "UTF-8" ? ": bytes " : ": pair ") + Shown(finding) +
               " is no " + sets.source + " character; without --strict it is copied unchanged";
    return place + ": byte " + Shown(finding) + " is in no " + sets.source +
           " character; without --strict it is copied unchanged";
}

std::string ShownInLocale(std::string_view bytes, const char* codeSet) {
    const auto ascii = [](unsigned char c) { return c >= 0x20 && c < 0x7F; };
    if (std::all_of(bytes.begin(), bytes.end(), ascii)) return std::string(bytes);
    const iconv_t cd = iconv_open(LocaleCodeSet().c_str(), codeSet);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        std::string in(bytes), out(4 * bytes.size() + 16, '\0');
        char* inp = in.data();
        char* outp = out.data();
        std::size_t inLeft = in.size(), outLeft = out.size();
        const bool whole = iconv(cd, &inp, &inLeft, &outp, &outLeft) != static_cast<std::size_t>(-1) &&
                           iconv(cd, nullptr, nullptr, &outp, &outLeft) != static_cast<std::size_t>(-1);
        iconv_close(cd);
        if (whole) return out.substr(0, static_cast<std::size_t>(outp - out.data()));
    }
    std::string shown;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        shown += ascii(byte) ? std::string(1, c) : "\\x" + Hex(&byte, 1);
    }
    return shown;
}
