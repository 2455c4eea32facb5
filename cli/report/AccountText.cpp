#include "report/AccountText.h"

#include "report/Words.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

using cvconvert::Finding;

namespace {

struct CodeSets {
    const char* source;       // the code set read, as people name it
    const char* target;       // the code set written
    const char* wider;        // a wider code set whose characters a passed pair may be, or null
    const char* sourceIconv;  // as iconv(3) does
    const char* widerIconv;
};

// What cvconv reads: code page 936 (GBK), whose every character is a pair; code page 950,
// whose user-defined pairs Big5-HKSCS gives characters.
CodeSets CodeSetsOf(cvscan::Direction direction) {
    if (direction == cvscan::Direction::GBtoBIG5) return {"GBK", "Big5", nullptr, "CP936", nullptr};
    return {"Big5", "GB2312", "Big5-HKSCS", "CP950", "BIG5-HKSCS"};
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

// One iconv(3) conversion of a two-byte character into the locale's code set.
class AccountText::Transcoder {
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

AccountText::AccountText(cvscan::Direction direction) : direction_(direction) {}

AccountText::~AccountText() = default;

const char* SourceCodeSetName(cvscan::Direction direction) { return CodeSetsOf(direction).source; }

std::string AccountText::Direction() const {
    const CodeSets sets = CodeSetsOf(direction_);
    return std::string(sets.source) + " to " + sets.target;
}

std::string AccountText::Counts(const cvconvert::Tally& tally, const std::string& blankWhere,
                                const std::string& passedWhere) const {
    return Counted(tally.converted, "code pair", "code pairs") + " converted, " +
           std::to_string(tally.blank) + " without counterpart" + blankWhere + ", " +
           std::to_string(tally.passed) + " passed through" + passedWhere;
}

std::string AccountText::Shown(const Finding& finding) const {
    const CodeSets sets = CodeSetsOf(direction_);
    if (!sourceSet_) {  // opened for the first finding shown only
        const std::string shown = LocaleCodeSet();
        sourceSet_ = std::make_unique<Transcoder>(sets.sourceIconv, shown);
        if (sets.widerIconv != nullptr) widerSet_ = std::make_unique<Transcoder>(sets.widerIconv, shown);
    }
    std::string out = Hex(finding.bytes, finding.length);
    if (finding.kind == Finding::Kind::Blank) {
        const std::string c = sourceSet_->Character(finding.bytes);
        if (!c.empty()) out += " \"" + c + '"';
    } else if (finding.length == 2 && widerSet_ != nullptr) {
        // A pair of no character of the source may be one of the wider code set. (A byte
        // passed alone begins none there: its next byte is no trail of either.)
        const std::string c = widerSet_->Character(finding.bytes);
        if (!c.empty()) out += std::string(" (") + sets.wider + " \"" + c + "\")";
    }
    return out;
}

std::string AccountText::Places(const Account& account,
                                const std::function<std::string(const Placed&)>& placeOf) const {
    const CodeSets sets = CodeSetsOf(direction_);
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
