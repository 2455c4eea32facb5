/*
 * Answers questions about a file's owner, group and write permission from its status and the
 * effective user's rights. Lookups of names fall back to the number.
 */
#include "io/FilePermissions.h"

#include <algorithm>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

std::string GroupName(gid_t gid) {
    std::vector<char> buffer(16384);
    struct group entry {};
    struct group* found = nullptr;
    // A missing entry is no error: the call returns 0 and leaves found null, so both are tested.
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(gid);
}

bool InGroup(gid_t gid) {
    // The effective group is tested apart, because getgroups need not list it.
    if (getegid() == gid) return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = getgroups(n, groups.data());
    // Searches only the got entries filled in; a failed call counts as not in the group.
    return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

}  // namespace

bool ReadOnlyForUser(const char* path, const struct stat& st) {
    // AT_EACCESS asks for the effective user, where plain access would ask for the real one.
    return (st.st_mode & 0222) == 0 || faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0;
}

std::string WhyOwnerCannotBeKept(const struct stat& st) {
    if (geteuid() == 0) return "";
    if (st.st_uid != geteuid())
        return "it belongs to " + UserName(st.st_uid) + ", and only root may give a file to another user";
    if (!InGroup(st.st_gid)) return "its group is " + GroupName(st.st_gid) + ", which is not one of yours";
    return "";
}

std::string UserName(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}
