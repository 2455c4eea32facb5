/*
 * Turns an alias name into the folder of tables it stands for. AliasFolder drives the rest: it
 * takes the file's path from the environment, reads the whole file into memory, has
 * ParseAliasConfig split it into sections, then searches those for the name and checks the folder
 * on disk. Nothing is kept between calls, so a changed environment or file takes effect at the
 * next one. Failures travel as Exception.
 */
#include "AliasConfig.h"

#include "Exception.h"
#include "FileAccess.h"
#include "FileNames.h"
#include "FolderLookup.h"

#include <cstdlib>
#include <memory>
#include <sstream>
#include <sys/stat.h>

namespace {

// The largest alias file read: a few aliases take a few hundred bytes.
constexpr std::uint64_t kMaxAliasFileBytes = 1 << 20;

// The result points into the caller's bytes, which must outlive it. A '\r' goes only from the end,
// where std::getline leaves it in files with CRLF line ends.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

const char* NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

AnsiString AliasConfigPath() {
    if (const char* path = NonEmptyEnv("DBENGINE_CONFIG")) return path;
    if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME")) return AnsiString(xdg) + "/dbengine/aliases.ini";
    if (const char* home = NonEmptyEnv("HOME")) return AnsiString(home) + "/.config/dbengine/aliases.ini";
    throw Exception(
        "Cannot find the alias configuration: none of DBENGINE_CONFIG, XDG_CONFIG_HOME and HOME is set.");
}

std::vector<TAlias> ParseAliasConfig(const std::string& text, const AnsiString& fileName) {
    std::vector<TAlias> aliases;
    bool inSection = false;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::string_view s = Trim(line);
        if (number == 1 && s.substr(0, 3) == "\xEF\xBB\xBF")  // a byte-order mark some editors add
            s = Trim(s.substr(3));
        if (s.empty() || s.front() == ';' || s.front() == '#') continue;
        // What a message quotes of the line: enough to find it, never a whole huge line.
        const auto quoted = [](std::string_view line) {
            constexpr std::size_t kShown = 60;
            if (line.size() <= kShown) return AnsiString(line);
            // The byte at `cut` is the first one dropped; while it continues a UTF-8 character,
            // the cut moves back. With a two-byte character at bytes 59 and 60, byte 60 is a
            // continuation, so 59 bytes are kept.
            std::size_t cut = kShown;
            while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
                --cut;  // not inside a character
            return AnsiString(line.substr(0, cut)) + "...";
        };
        const std::string where = fileName + ", line " + std::to_string(number);
        if (s.front() == '[') {
            // A lone '[' fails here as well, so the size is at least 2 below. Text after the
            // bracket, as in "[A] ; note", is refused too.
            if (s.back() != ']') throw Exception(where + ": a section header needs a closing ']'.");
            const std::string_view name = Trim(s.substr(1, s.size() - 2));
            if (name.empty()) throw Exception(where + ": a section header needs an alias name.");
            aliases.push_back(TAlias{AnsiString(name), ""});
            inSection = true;
            continue;
        }
        const std::size_t equals = s.find('=');
        if (equals == std::string_view::npos)
            throw Exception(where + ": expected [alias name] or KEY=value, found '" + quoted(s) + "'.");
        // Other keys are passed over before the section test, so only PATH is refused outside a
        // section.
        if (!SameTextAscii(Trim(s.substr(0, equals)), "PATH")) continue;
        if (!inSection) throw Exception(where + ": PATH= stands before any [alias name] section.");
        AnsiString path(Trim(s.substr(equals + 1)));
        // An empty value stays empty instead of becoming the INI file's folder, so that
        // AliasFolder can report the missing PATH. No '/' is added here: ExtractFilePath has to
        // end its result with one.
        if (!path.empty() && path.front() != '/') path = ExtractFilePath(fileName) + path;
        aliases.back().path = path;
    }
    return aliases;
}

AnsiString AliasFolder(const AnsiString& alias) {
    const AnsiString file = AliasConfigPath();
    std::string text;
    try {
        // Through the engine's file access, which refuses a folder, a FIFO or a device
        // without waiting on it.
        const std::unique_ptr<TFileAccess> in = OpenDiskFile(file, false);
        if (in->Size() > kMaxAliasFileBytes)
            throw Exception(file + ": " + std::to_string(in->Size()) + " bytes, more than the " +
                            std::to_string(kMaxAliasFileBytes) + " an alias file may be.");
        text.resize(in->Size());
        // Cut to what was really read, in case the file shrank after its size was taken.
        text.resize(in->ReadAt(0, text.data(), text.size()));
    } catch (Exception& e) {
        e.PrefixMessage("Alias '" + alias + "': cannot read the alias file ");  // EFileNotFound stays one
        // A bare `throw` passes on the same object, changed message and derived type included;
        // `throw e` would copy it as a plain Exception.
        throw;
    }
    const std::vector<TAlias> aliases = ParseAliasConfig(text, file);
    const TAlias* found = nullptr;
    for (const TAlias& a : aliases)
        if (SameTextAscii(a.name, alias))
            found = &a;  // a later section of the same name wins, as in most INI readers
    if (found == nullptr) throw Exception("Alias '" + alias + "' not found in " + file + ".");
    if (found->path.empty()) throw Exception("Alias '" + alias + "' has no PATH= in " + file + ".");
    struct stat st {};
    if (::stat(found->path.c_str(), &st) != 0)
        throw Exception("Alias '" + alias + "': folder " + found->path + " does not exist (set in " + file +
                        ").");
    if (!S_ISDIR(st.st_mode))
        throw Exception("Alias '" + alias + "': " + found->path + " is not a folder (PATH= in " + file +
                        ").");
    return found->path;
}
