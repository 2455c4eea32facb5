/*
 * Reads a table name out of a query in one left-to-right pass and turns such a name into the path
 * of a file. ParseSelectTable drives a TScanner whose calls follow the order of the statement, as
 * its position moves only forward and is shared by them all. The first mismatch ends the parse
 * with an exception. ResolveTableFile checks the name again, so it does not depend on the parser
 * having run.
 */
#include "SelectStatement.h"

#include "Exception.h"
#include "FolderLookup.h"

#include <cstddef>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// The cast matters where char is signed: such bytes would be negative there and never compare >=
// 0x80.
bool IsHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsHigh(c); }
bool IsIdentifierPart(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$'; }

const char* const kExpected = "expected SELECT * FROM <table>";

class TScanner {
public:
    explicit TScanner(const AnsiString& text) : text_(text) {}

    void SkipSpace() {
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
    }
    bool AtEnd() const { return at_ >= text_.size(); }

    // Reports the text at at_, so callers must leave at_ on the offending word; positions count
    // bytes from 1.
    [[noreturn]] void Fail(const std::string& what) const {
        std::string found =
            AtEnd() ? std::string("the end") : "'" + Word() + "' at position " + std::to_string(at_ + 1);
        throw Exception("Invalid query: " + what + ", found " + found + ".");
    }

    // The next word (letters etc.), or one other character, for messages.
    std::string Word() const {
        std::size_t end = at_;
        while (end < text_.size() && IsIdentifierPart(text_[end])) ++end;
        // At least one character is taken, so that a symbol such as ';' is shown instead of an
        // empty word.
        return text_.substr(at_, std::max<std::size_t>(end - at_, 1));
    }

    void Keyword(std::string_view keyword) {
        SkipSpace();
        std::size_t end = at_;
        while (end < text_.size() && IsIdentifierPart(text_[end])) ++end;
        // The whole word is compared: "SELECTED" fails, while "SELECT*FROM" passes because '*'
        // ends the word.
        if (!SameTextAscii(std::string_view(text_).substr(at_, end - at_), keyword)) Fail(kExpected);
        at_ = end;
    }

    void Symbol(char c) {
        SkipSpace();
        if (AtEnd() || text_[at_] != c) Fail(kExpected);
        ++at_;
    }

    AnsiString Identifier() {
        SkipSpace();
        if (AtEnd()) Fail("expected a table name after FROM");
        if (text_[at_] == '"') {
            AnsiString name;
            for (std::size_t i = at_ + 1;; ++i) {
                if (i >= text_.size()) {
                    // Moved to the end so that Fail reports "the end", not the opening quote.
                    at_ = text_.size();
                    Fail("a quoted table name needs its closing '\"'");
                }
                if (text_[i] == '"') {
                    // A doubled quote adds one and the scan goes on: "a""b" gives a"b.
                    if (i + 1 < text_.size() && text_[i + 1] == '"') {
                        name += '"';
                        ++i;
                        continue;
                    }
                    at_ = i + 1;
                    break;
                }
                name += text_[i];
            }
            // Thrown directly, since at_ is already past the closing quote and Fail would name
            // what follows.
            if (name.empty()) throw Exception("Invalid query: the table name \"\" is empty.");
            return name;
        }
        if (!IsLetter(text_[at_]))
            Fail(
                "expected a table name after FROM (write it between double quotes if it holds other "
                "characters)");
        std::size_t end = at_;
        while (end < text_.size() && IsIdentifierPart(text_[end])) ++end;
        AnsiString name = text_.substr(at_, end - at_);
        at_ = end;
        return name;
    }

    bool Optional(char c) {
        SkipSpace();
        if (!AtEnd() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

private:
    // A reference, not a copy: the statement must outlive the scanner.
    const AnsiString& text_;
    std::size_t at_ = 0;
};

void RequireSafeName(const AnsiString& name) {
    if (name.find('\0') != AnsiString::npos) throw Exception("Invalid table name: it holds a zero byte.");
    if (name.find('/') != AnsiString::npos)
        throw Exception("Invalid table name '" + name + "': a table name cannot hold '/'.");
}

}  // namespace

AnsiString ParseSelectTable(const AnsiString& statement) {
    TScanner scan(statement);
    scan.Keyword("SELECT");
    scan.Symbol('*');
    scan.Keyword("FROM");
    AnsiString name = scan.Identifier();
    scan.Optional(';');
    scan.SkipSpace();
    // Also catches unquoted names cut short: for "SELECT * FROM paper.dbf" the name ends at
    // "paper" and '.' is reported at position 20.
    if (!scan.AtEnd()) scan.Fail("expected the end of the statement after the table name");
    RequireSafeName(name);
    return name;
}

AnsiString ResolveTableFile(const AnsiString& folder, const AnsiString& tableName) {
    RequireSafeName(tableName);
    if (tableName.empty()) throw Exception("Invalid table name: it is empty.");
    const AnsiString wanted = tableName + ".dbf";
    const std::vector<AnsiString> found = FindInFolder(folder, wanted);
    if (found.empty())
        throw Exception("Table '" + tableName + "' not found in " + folder + " (looked for " + wanted + ").");
    if (found.size() > 1)
        throw Exception("Table '" + tableName + "' is ambiguous in " + folder + ": " + found[0] + " and " +
                        found[1] + " differ only in case.");
    // Uses the entry's own spelling, which may differ in case from the name asked for; an empty
    // folder gives a relative path.
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + found[0];
}
