// What the user may do with an existing file that a run is to replace, by its status (stat):
// write it, as an editor tells it, and give its replacement the same owner and group. Pure
// questions to the system; safe from any thread.
#pragma once

#include <string>
#include <sys/stat.h>

// Whether the file at `path` with status `st` is read-only for the user, as an editor tells
// it: no write permission bit at all (which root too is shown), or none that the user has.
bool ReadOnlyForUser(const char* path, const struct stat& st);

// What keeps the user from giving a new file the owner and group of the file with status
// `st`: "" when nothing does (root; or a file of the user's own whose group is one of the
// user's), else the reason, naming them: "it belongs to alice, and only root may give a file
// to another user", "its group is staff, which is not one of yours".
std::string WhyOwnerCannotBeKept(const struct stat& st);

// The name of the user `uid`, or the number when it has none.
std::string UserName(uid_t uid);
