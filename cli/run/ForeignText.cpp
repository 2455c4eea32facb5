#include "run/ForeignText.h"

#include "CodeSetRules.h"
#include "Exception.h"
#include "PairTables.h"
#include "report/AccountText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

// iconv(3) from UTF-8, whose decoder refuses what is not UTF-8 (overlong forms, surrogates,
// code points past U+10FFFF) and tells a character cut short at the end apart; the decoded
// characters are thrown away.
class ForeignTextCheck::Utf8Decoder {
public:
    Utf8Decoder() : cd_(iconv_open("UTF-32LE", "UTF-8")) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw Exception(std::string("cannot read UTF-8 through iconv: ") + std::strerror(errno));
    }
    ~Utf8Decoder() { iconv_close(cd_); }
    Utf8Decoder(const Utf8Decoder&) = delete;
    Utf8Decoder& operator=(const Utf8Decoder&) = delete;

    // Whether data[0..n) is valid UTF-8; with `cut`, but for a character cut short at its end.
    bool Valid(const char* data, std::size_t n, bool cut) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh start
        char* in = const_cast<char*>(data);
        std::size_t left = n;
        char out[16384];
        while (left > 0) {
            char* to = out;
            std::size_t room = sizeof out;
            if (iconv(cd_, &in, &left, &to, &room) != static_cast<std::size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            return errno == EINVAL && cut;  // EILSEQ: no UTF-8; EINVAL: cut short at the end
        }
        return true;
    }

private:
    iconv_t cd_;
};

ForeignTextCheck::ForeignTextCheck(cvscan::CodeSet set) : set_(set) {}

ForeignTextCheck::~ForeignTextCheck() = default;

void ForeignTextCheck::Add(const char* data, std::size_t n, bool cut) {
    if (first_) byteOrderMark_ = n >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0;
    first_ = false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const bool high = std::any_of(bytes, bytes + n, [](unsigned char b) { return b >= 0x80; });
    if (!high || !utf8_) return;  // ASCII is text of every code set
    if (!utf8Decoder_) utf8Decoder_ = std::make_unique<Utf8Decoder>();
    utf8_ = utf8Decoder_->Valid(data, n, cut);
    multiByte_ = true;
    if (utf8_ && codePage_) codePage_ = IsCodePageText(set_, data, n, cut);
}

bool IsCodePageText(cvscan::CodeSet set, const char* data, std::size_t n, bool cut) {
    const cvscan::PairRules rules = cvscan::RulesOf(set);
    const auto* s = reinterpret_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < n;) {
        if (s[i] < 0x80) {
            ++i;
            continue;
        }
        if (i + 1 == n) return cut && rules.IsLead(s[i]);  // its partner may follow the cut
        if (!rules.IsPair(s[i], s[i + 1]) ||
            !cvscan::detail::IsCharacterPair(set, static_cast<std::uint16_t>(s[i] | s[i + 1] << 8)))
            return false;
        i += 2;
    }
    return true;
}

std::string ForeignTextMessage(cvscan::Direction direction) {
    return std::string("this looks like UTF-8 text, not ") + SourceCodeSetName(direction) +
           "; convert it with iconv first, or add --force";
}
