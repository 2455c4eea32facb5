/*
 * Writes a commit record as text and reads it back, accepting only a whole one. FormatCommitRecord
 * builds the file lines first, because the checksum in the last line is taken over them alone. The
 * state byte stands outside that checksum, so it can be overwritten in place and the record still
 * parses. ParseCommitRecord checks the fixed start, then the checksum, and only then takes the
 * lines apart; a failure at any step gives nothing instead of a partial record.
 */
#include "CommitRecord.h"

#include <charconv>

namespace {

// The first line, then "state X", then the file lines and the checksum over them.
constexpr std::string_view kMagic = "dbf-table-commit 1\n";
constexpr std::string_view kState = "state ";
constexpr std::string_view kCheck = "check ";

// FNV-1a, 64 bits: enough to tell a record cut short or garbled from a whole one, which is
// all it is for; a cryptographic hash would guard against nothing more here.
std::uint64_t Checksum(std::string_view bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    // Unsigned bytes matter: a signed char of 0x80 or more would be sign-extended and change the
    // upper bits of the hash.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    return h;
}

// Blanks separate words, newlines end lines and '%' starts an escape, so none of them may stand in
// a name as it is. Bytes from 0x80 up pass unchanged, which keeps UTF-8 names readable.
bool Plain(unsigned char c) { return c > 0x20 && c != 0x7F && c != '%'; }

std::string Escape(std::string_view name) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (Plain(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::optional<AnsiString> Unescape(std::string_view text) {
    AnsiString out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        unsigned value = 0;
        // Two digits must follow the '%': "%41" gives 'A', while "%4" at the end of the text is
        // refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
        // std::from_chars stops at the first byte that is no hex digit, so "%4G" converts without
        // an error and is caught only by the end position.
        if (error != std::errc() || end != text.data() + i + 3) return std::nullopt;
        out += static_cast<char>(value);
        i += 2;
    }
    return out;
}

// Pads to 16 digits, so that ParseCommitRecord can compare checksums as text; 0 gives sixteen
// zeros.
std::string Hex(std::uint64_t v) {
    char buffer[17];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v, 16);
    return std::string(16 - (end - buffer), '0') + std::string(buffer, end);
}

bool ParseNumber(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A file name of the folder: not empty, no '/', not "." or "..".
bool FolderEntry(const AnsiString& name) {
    // Names are tested after Unescape, so a "%2F" or "%00" in the record is caught here as the
    // byte it stands for.
    return !name.empty() && name != "." && name != ".." && name.find('/') == AnsiString::npos &&
           name.find('\0') == AnsiString::npos;
}

// Each single blank separates, so a doubled or trailing blank yields an empty word and spoils the
// word count the parser expects. The views point into `line`.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t space = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, space - at));
        at = space + 1;
    }
    return words;
}

}  // namespace

std::string FormatCommitRecord(const TCommitRecord& record) {
    std::string body;
    for (const TCommitRecord::TFile& f : record.files)
        body += "file " + std::to_string(f.device) + " " + std::to_string(f.inode) + " " +
                Escape(f.temporary) + " " + Escape(f.target) + " " +
                (f.kept.empty() ? std::string("-") : Escape(f.kept)) + "\n";
    std::string out(kMagic);
    out += kState;
    out += record.rollingBack ? kCommitRollingBack : kCommitGoingForward;
    out += '\n';
    out += body;
    out += std::string(kCheck) + Hex(Checksum(body)) + "\n";
    return out;
}

std::optional<TCommitRecord> ParseCommitRecord(std::string_view bytes) {
    // 19 bytes of magic and 6 of "state " make 25. Changing either text without the constant in
    // the header stops the build.
    static_assert(kCommitStateOffset == kMagic.size() + kState.size());
    // The order counts: once the magic matches, the second substr starts within the bytes, and the
    // size test comes before the byte after the state is read.
    if (bytes.substr(0, kMagic.size()) != kMagic || bytes.substr(kMagic.size(), kState.size()) != kState ||
        bytes.size() < kCommitStateOffset + 2 || bytes[kCommitStateOffset + 1] != '\n')
        return std::nullopt;
    TCommitRecord record;
    const char state = bytes[kCommitStateOffset];
    if (state != kCommitGoingForward && state != kCommitRollingBack) return std::nullopt;
    record.rollingBack = state == kCommitRollingBack;

    const std::string_view rest = bytes.substr(kCommitStateOffset + 2);
    // The last match is wanted, since a file name ending in "check" followed by a blank matches
    // too. Requiring a line start before it keeps such a name from passing for the checksum line
    // when the real one is cut off.
    const std::size_t check = rest.rfind(kCheck);
    if (check == std::string_view::npos || (check != 0 && rest[check - 1] != '\n') || rest.back() != '\n')
        return std::nullopt;
    const std::string_view body = rest.substr(0, check);
    const std::string_view sumText =
        rest.substr(check + kCheck.size(), rest.size() - check - kCheck.size() - 1);
    if (sumText != Hex(Checksum(body))) return std::nullopt;

    // A body that is not empty ends in '\n', as tested above, so each find succeeds.
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t end = body.find('\n', at);
        const std::vector<std::string_view> words = Words(body.substr(at, end - at));
        at = end + 1;
        if (words.size() != 6 || words[0] != "file") return std::nullopt;
        TCommitRecord::TFile f;
        const auto temporary = Unescape(words[3]);
        const auto target = Unescape(words[4]);
        const auto kept = words[5] == "-" ? std::optional<AnsiString>(AnsiString()) : Unescape(words[5]);
        if (!ParseNumber(words[1], f.device) || !ParseNumber(words[2], f.inode) || !temporary || !target ||
            !kept || !FolderEntry(*temporary) || !FolderEntry(*target) ||
            (!kept->empty() && !FolderEntry(*kept)))
            return std::nullopt;
        f.temporary = *temporary;
        f.target = *target;
        f.kept = *kept;
        record.files.push_back(std::move(f));
    }
    if (record.files.empty()) return std::nullopt;
    return record;
}
