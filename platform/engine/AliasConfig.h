// The engine's aliases: names that stand for folders of tables, kept in one INI file.
//
// Where the file is: the path in the environment variable DBENGINE_CONFIG when it is set
// and not empty; else $XDG_CONFIG_HOME/dbengine/aliases.ini when XDG_CONFIG_HOME is set
// and not empty; else ~/.config/dbengine/aliases.ini ($HOME).
//
// Its format, one alias a section:
//
//     ; lines starting with ';' or '#' are comments
//     [dBASE Files]
//     PATH=/home/me/tables
//
//     [Archive]
//     PATH = ../old tables
//
// A section header is the alias name between '[' and ']' (blanks around it dropped;
// compared without regard to ASCII case). Within it, `PATH=` gives the alias's folder
// (the key in any case, blanks around key and value dropped, the value taken as it stands
// up to the end of the line, no quotes). A relative PATH is taken from the folder of the
// INI file. Other keys are ignored, so that later settings do not break older engines.
// Names and paths are bytes in the file system's encoding.
#pragma once

#include "AnsiString.h"

#include <string>
#include <vector>

// The path of the alias file, from the environment as above. Throws Exception when none
// of DBENGINE_CONFIG, XDG_CONFIG_HOME and HOME is set.
AnsiString AliasConfigPath();

struct TAlias {
    AnsiString name;
    AnsiString path;  // the folder, made absolute against the INI file's folder
};

// Parses the text of an alias file; `fileName` is used to resolve relative paths and in
// messages. Throws Exception naming the file and the line for a line that is neither a
// comment, a section header nor a key=value pair (quoting its first 60 bytes), or a PATH
// outside a section.
std::vector<TAlias> ParseAliasConfig(const std::string& text, const AnsiString& fileName);

// The folder of alias `alias`, from the alias file found as above. Throws Exception
// naming the alias and the file looked in when the file cannot be read ("Alias 'dBASE
// Files': cannot read the alias file /home/me/.config/dbengine/aliases.ini: file not
// found.", and so for a folder, a FIFO or a device, which is refused without waiting on it,
// and a file of more than 1 MiB), holds no such alias or no PATH for it, or when the folder
// does not exist or is not a folder.
AnsiString AliasFolder(const AnsiString& alias);
