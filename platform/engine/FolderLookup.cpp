/*
 * Looks a name up in one folder. An exact entry wins without a scan; otherwise the folder is read
 * through and the matches apart from ASCII case are collected, possibly several.
 */
#include "FolderLookup.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::vector<AnsiString> FindInFolder(const AnsiString& folder, const AnsiString& name) {
    const AnsiString dir = folder.empty() ? AnsiString(".") : folder;
    const AnsiString exact = dir + (dir.back() == '/' ? "" : "/") + name;
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as an
    // entry.
    if (::lstat(exact.c_str(), &st) == 0) return {name};
    std::vector<AnsiString> found;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return found;
    while (const dirent* entry = ::readdir(d))
        if (SameTextAscii(entry->d_name, name)) found.emplace_back(entry->d_name);
    ::closedir(d);
    return found;
}
