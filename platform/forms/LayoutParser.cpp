/*
 * Turns layout text into a tree of objects in one forward pass by recursive descent, with no
 * separate token stage. parseLayout reads the root, parseObject reads properties and calls itself
 * for nested objects, and parseValue picks the kind of a value from its first character. They
 * share the cursor pos_ and the line counter line_, which have to move together because fail takes
 * the reported line from line_. The first syntax error throws, so a caller gets a whole tree or
 * none.
 */
#include "LayoutParser.h"

#include "Exception.h"

#include <QString>

#include <cctype>
#include <charconv>

const char* TLayoutValue::KindName(Kind kind) {
    switch (kind) {
        case Kind::Integer:
            return "an integer";
        case Kind::String:
            return "a string";
        case Kind::Boolean:
            return "a boolean";
        case Kind::Identifier:
            return "an identifier";
        case Kind::Set:
            return "a set";
    }
    return "a value";
}

namespace {

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identPart(char c) { return identStart(c) || std::isdigit(static_cast<unsigned char>(c)); }

// Expects a code point up to 0x10FFFF that is not a surrogate; unicodeEscape checks this before
// the call. The lead byte carries the top bits and each later byte six more: U+20AC takes the
// three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

class Parser {
public:
    Parser(std::string_view text, const AnsiString& context) : text_(text), context_(context) {}

    TLayoutObject parseLayout() {
        skipBlank();
        TLayoutObject root = parseObject();
        skipBlank();
        if (pos_ < text_.size()) fail("expected the end of the layout after the root object");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Exception(context_ + ", line " + std::to_string(line_) + ": " + what + ".");
    }

    // The only place that counts lines up. A comment stops before its line feed so that the next
    // round counts it, and a carriage return is plain blank, so a CRLF ending counts once.
    void skipBlank() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // Skips blanks and comments even when the answer is false, so pos_ and line_ may move, but c
    // itself is not consumed. At the end of the text it returns false.
    bool peek(char c) {
        skipBlank();
        return pos_ < text_.size() && text_[pos_] == c;
    }

    void expect(char c, const std::string& after) {
        if (!peek(c)) fail(std::string("expected '") + c + "' " + after);
        ++pos_;
    }

    bool atIdentifier() {
        skipBlank();
        return pos_ < text_.size() && identStart(text_[pos_]);
    }

    std::string identifier(const std::string& what) {
        if (!atIdentifier()) fail("expected " + what);
        const std::size_t start = pos_;
        while (pos_ < text_.size() && identPart(text_[pos_])) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    TLayoutObject parseObject() {
        TLayoutObject object;
        object.line = line_;
        object.className = identifier("a class name");
        object.name = identifier("a component name after the class " + object.className);
        expect('{', "after " + object.className + " " + object.name);
        while (!peek('}')) {
            // peek is also false at the end of the text, so without this check a missing '}' would
            // be reported as a missing property.
            if (pos_ >= text_.size()) fail("expected '}' to close " + object.name);
            const int line = line_;
            // Saved because only what follows the first name tells a property from a nested
            // object: `Caption = ...` and `Font.Name = ...` go on with '=' or '.', `TButton
            // Button1 {` with a second name.
            const std::size_t start = pos_;
            std::string first = identifier("a property or an object inside " + object.name);
            if (!peek('.') && !peek('=') && !atIdentifier()) fail("expected '=' after " + first);
            if (peek('.') || peek('=')) {
                std::string path = std::move(first);
                while (peek('.')) {
                    ++pos_;
                    path += '.' + identifier("a name after '" + path + ".'");
                }
                expect('=', "after " + path);
                TLayoutProperty property{path, parseValue(path)};
                property.value.line = line;
                object.properties.push_back(std::move(property));
            } else {
                // A nested object: `first` was its class.
                pos_ = start;
                // Goes back together with pos_, since peek may have crossed line ends after the
                // class name and the nested parseObject would count them twice.
                line_ = line;
                object.children.push_back(parseObject());
            }
        }
        ++pos_;  // '}'
        return object;
    }

    TLayoutValue parseValue(const std::string& path) {
        // The value starts on the line of its property.
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\r'))
            ++pos_;
        TLayoutValue value;
        // skipBlank would cross the line end and take the next line's name as the value: with
        // `Caption =` above `Width = 5`, Caption would get the identifier Width.
        if (pos_ >= text_.size() || text_[pos_] == '\n' || text_[pos_] == '#') {
            fail("expected a value after " + path + " =");
        }
        const char c = text_[pos_];
        if (c == '"') {
            value.kind = TLayoutValue::Kind::String;
            value.text = parseString();
        } else if (c == '[') {
            value.kind = TLayoutValue::Kind::Set;
            // A set may run over several lines, as peek and identifier skip line ends. The line of
            // '[' is kept so that a missing ']' is reported where the set began, not where the
            // search stopped.
            const int setLine = line_;
            ++pos_;
            // `[]` gives an empty member list, while `[a,]` fails because a name has to follow
            // each comma. Repeated names are kept.
            if (!peek(']')) {
                value.members.push_back(identifier("a name in the set of " + path));
                while (peek(',')) {
                    ++pos_;
                    value.members.push_back(identifier("a name after ',' in the set of " + path));
                }
            }
            if (!peek(']')) {
                line_ = setLine;
                fail("expected ']' to close the set of " + path);
            }
            ++pos_;
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
            value.kind = TLayoutValue::Kind::Integer;
            value.integer = parseInteger(path);
        } else if (identStart(c)) {
            std::string name = identifier("a value");
            // Only these exact lower-case spellings are booleans; `True` becomes an identifier.
            if (name == "true" || name == "false") {
                value.kind = TLayoutValue::Kind::Boolean;
                value.boolean = name == "true";
            } else {
                value.kind = TLayoutValue::Kind::Identifier;
                value.text = std::move(name);
            }
        } else {
            fail("expected a value after " + path + " =");
        }
        return value;
    }

    // Called with pos_ on a '-' or a digit. The sign and the 0x prefix are taken off here because
    // from_chars accepts neither for an unsigned result: `-0x1F` gives base 16, magnitude 31 and
    // the result -31.
    std::int64_t parseInteger(const std::string& path) {
        const bool negative = text_[pos_] == '-';
        if (negative) ++pos_;
        int base = 10;
        if (text_.substr(pos_, 2) == "0x" || text_.substr(pos_, 2) == "0X") {
            base = 16;
            pos_ += 2;
        }
        std::uint64_t magnitude = 0;
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const auto [stop, error] = std::from_chars(begin, end, magnitude, base);
        // The bound keeps the negation below from overflowing and makes -9223372036854775807 the
        // lowest value accepted. The identPart test refuses a number that runs into letters, such
        // as `12px`, instead of reading 12.
        if (error != std::errc() || magnitude > static_cast<std::uint64_t>(INT64_MAX) ||
            (stop < end && identPart(*stop))) {
            fail("expected an integer after " + path + " =");
        }
        pos_ += static_cast<std::size_t>(stop - begin);
        const auto signedValue = static_cast<std::int64_t>(magnitude);
        return negative ? -signedValue : signedValue;
    }

    std::string parseString() {
        const int startLine = line_;
        ++pos_;  // opening quote
        std::string out;
        while (true) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') {
                line_ = startLine;
                fail("the string is not closed on its line");
            }
            const char c = text_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) fail("the string is not closed on its line");
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'u':
                    out += unicodeEscape();
                    break;
                default:
                    fail(std::string("unknown escape \\") + e + " in a string");
            }
        }
        const QByteArray bytes(out.data(), static_cast<qsizetype>(out.size()));
        // Decoding replaces malformed bytes with U+FFFD, so encoding again gives different bytes
        // and the comparison fails. A U+FFFD written in the layout itself survives the round trip.
        if (QString::fromUtf8(bytes).toUtf8() != bytes) fail("the string is not valid UTF-8");
        return out;
    }

    std::string unicodeEscape() {
        if (pos_ >= text_.size() || text_[pos_] != '{') fail("expected '{' after \\u");
        ++pos_;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        const std::size_t digits = pos_ - start;
        if (digits < 1 || digits > 6 || pos_ >= text_.size() || text_[pos_] != '}') {
            fail("expected 1 to 6 hex digits and '}' in \\u{...}");
        }
        ++pos_;
        std::uint32_t code = 0;
        std::from_chars(text_.data() + start, text_.data() + start + digits, code, 16);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0) {
            fail("\\u{...} does not name a Unicode character");
        }
        std::string out;
        appendUtf8(out, code);
        return out;
    }

    std::string_view text_;
    const AnsiString& context_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

}  // namespace

TLayoutObject ParseLayout(std::string_view text, const AnsiString& context) {
    return Parser(text, context).parseLayout();
}
