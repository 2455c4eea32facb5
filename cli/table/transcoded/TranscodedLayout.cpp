/*
 * Works out where the fields of the new record lie and patches the input's header to match, then
 * gives the rules for cutting and storing single values. WidestLayout and LayOut both place fields
 * through PlaceFields; only LayOut checks that the record length fits the header's two bytes, so a
 * layout meant for NewHeader should come from it.
 */
#include "table/transcoded/TranscodedLayout.h"

#include "Exception.h"

#include <algorithm>

namespace {

constexpr std::size_t kFieldsAt = 32;  // the first field descriptor
constexpr std::size_t kDescriptor = 32;

void Store16(char* p, std::uint32_t v) {
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
}
void Store32(char* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<char>(v >> (8 * k));
}
std::uint32_t Load32(const char* p) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(p[k]);
    return v;
}

// Code pages 936 and 950 (and GB2312 and Big5 within them) begin a pair with 0x81..0xFE.
bool IsLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The fields one after the other, with the widths `widths`, after the deletion flag.
TableLayout PlaceFields(const std::vector<std::uint16_t>& widths) {
    TableLayout layout;
    layout.widths = widths;
    std::uint32_t at = 1;  // byte 0 is the deletion flag
    for (std::uint16_t width : widths) {
        layout.offsets.push_back(at);
        at += width;
    }
    layout.recordLength = at;
    return layout;
}

}  // namespace

std::size_t ValueLimit(const TDbfField& f) { return std::max<std::size_t>(kCharacterFieldBytes, f.width); }

TableLayout LayOut(const std::vector<std::uint16_t>& widths) {
    const TableLayout layout = PlaceFields(widths);
    // The header keeps the record length in 16 bits, and Store16 would silently drop the higher
    // ones.
    if (layout.recordLength > 0xFFFF)
        throw Exception("the converted record would be " + std::to_string(layout.recordLength) +
                        " bytes long, more than the 65535 a dBASE header can count");
    return layout;
}

TableLayout WidestLayout(const std::vector<TDbfField>& fields, const std::vector<std::size_t>& chosen,
                         const std::function<std::size_t(std::size_t)>& bound) {
    std::vector<std::uint16_t> widths;
    for (const TDbfField& f : fields) widths.push_back(f.width);
    for (std::size_t index : chosen) {
        const TDbfField& f = fields[index];
        // With a bound of 1.5 times the width, a field of 10 bytes gets 15, one of 200 gets 254
        // rather than 300, and one of 300 stays at 300, since its limit is its own width.
        const std::size_t widest = std::min(ValueLimit(f), std::max<std::size_t>(f.width, bound(f.width)));
        widths[index] = static_cast<std::uint16_t>(widest);
    }
    // PlaceFields rather than LayOut, since a record over 65,535 bytes is allowed here.
    return PlaceFields(widths);
}

std::string NewHeader(std::string_view header, const std::vector<TDbfField>& fields,
                      const TableLayout& layout, std::uint32_t records, std::uint8_t languageDriver) {
    std::string out(header);
    Store32(out.data() + 4, records);
    Store16(out.data() + 10, layout.recordLength);
    out[29] = static_cast<char>(languageDriver);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        char* d = out.data() + kFieldsAt + i * kDescriptor;
        const std::uint16_t width = layout.widths[i];
        d[16] = static_cast<char>(width & 0xFF);
        // A character field's width of 300 (0x012C) is stored as 0x2C in byte 16 and 0x01 in byte
        // 17. For other types byte 17 is the decimals count and must stay.
        if (fields[i].type == 'C') d[17] = static_cast<char>(width >> 8);
        // Compared with the old offset first, so that a descriptor which holds something else in
        // these bytes keeps it.
        if (Load32(d + 12) == fields[i].offset) Store32(d + 12, layout.offsets[i]);
    }
    return out;
}

FieldValue ValueOf(std::string_view raw) {
    FieldValue value;
    const std::size_t zero = raw.find('\0');
    if (zero != std::string_view::npos) value.padding = '\0';
    // Without a zero byte `zero` is npos and the whole of `raw` is taken. The bytes "AB", two
    // blanks, a zero and "x" give the text "AB", padded with zeros; a field of blanks gives an
    // empty text. The text points into `raw`, which must outlive it.
    std::string_view text = raw.substr(0, zero);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    value.text = text;
    return value;
}

std::size_t CutAtCharacter(cvconvert::TextCode code, const char* text, std::size_t n, std::size_t limit) {
    if (n <= limit) return n;
    if (code == cvconvert::TextCode::Utf8) {
        // text[limit] may be read because n > limit. With two characters of three bytes and a
        // limit of 4, text[4] is a continuation byte, so the cut steps back to 3, the second
        // character's first byte.
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        return cut;
    }
    // Scanned from the start, because the second byte of a pair can have a lead byte's value, so
    // looking back from the limit could not tell the two apart. Two pairs with a limit of 3 give
    // 2.
    std::size_t at = 0;
    while (at < limit) {
        const std::size_t step = IsLead(static_cast<unsigned char>(text[at])) && at + 1 < n ? 2 : 1;
        if (at + step > limit) break;
        at += step;
    }
    return at;
}

std::string MemoPointer(const TDbfField& f, std::string_view old, std::uint32_t block) {
    std::string out(old);
    if (block == 0) return out;
    if (f.visualFoxPro && f.width == 4) {
        Store32(out.data(), block);
        return out;
    }
    // Block 123 in a field of 10 bytes becomes seven blanks and "123", or "0000000123" when the
    // old pointer began with a zero.
    const std::string digits = std::to_string(block);
    if (digits.size() > out.size())
        throw Exception("field " + f.name + " is too narrow for memo block " + digits);
    const char pad = !old.empty() && old[0] == '0' ? '0' : ' ';
    return std::string(out.size() - digits.size(), pad) + digits;
}
