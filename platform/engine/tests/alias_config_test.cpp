// Where the alias file is found, what its format accepts, and the errors that name the
// alias and the file looked in.
#include "AliasConfig.h"
#include "Environment.h"
#include "Exception.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// All three variables start out set, and each step takes away the one that has just won, so every
// answer also proves the order. DBENGINE_CONFIG names the file itself; the other two name folders
// that the rest of the path is added to.
TEST(AliasConfig, FileIsFoundFromTheEnvironmentInOrder) {
    TScopedEnvironment env;
    env.Set("DBENGINE_CONFIG", "/etc/x.ini");
    env.Set("XDG_CONFIG_HOME", "/xdg");
    env.Set("HOME", "/home/me");
    EXPECT_EQ(AliasConfigPath(), "/etc/x.ini");
    // Set but empty counts as not set, so the search moves on to XDG_CONFIG_HOME.
    env.Set("DBENGINE_CONFIG", "");
    EXPECT_EQ(AliasConfigPath(), "/xdg/dbengine/aliases.ini");
    env.Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(AliasConfigPath(), "/home/me/.config/dbengine/aliases.ini");
    // With no variable left there is no folder to build a path from, and the call must throw
    // rather than return a guess.
    env.Unset("HOME");
    EXPECT_THROW(AliasConfigPath(), Exception);
}

// One text mixes a byte order mark, both line endings, both comment signs, a blank line, blanks
// around names and values, and PATH in either case. DRIVER= must be passed over without an error.
TEST(AliasConfig, ParsesSectionsPathsCommentsAndRelativeFolders) {
    const std::vector<TAlias> aliases = ParseAliasConfig(
        "\xEF\xBB\xBF; tables\r\n"
        "# another comment\n"
        "\n"
        "[ dBASE Files ]\n"
        "  path = /data/my tables  \r\n"
        "DRIVER=DBASE\n"
        "[Archive]\n"
        "PATH=old\n",
        "/etc/dbengine/aliases.ini");
    ASSERT_EQ(aliases.size(), 2u);
    EXPECT_EQ(aliases[0].name, "dBASE Files");
    EXPECT_EQ(aliases[0].path, "/data/my tables");
    EXPECT_EQ(aliases[1].name, "Archive");
    // A relative path is taken from the alias file's folder, not the working directory: "old"
    // beside /etc/dbengine/aliases.ini becomes /etc/dbengine/old.
    EXPECT_EQ(aliases[1].path, "/etc/dbengine/old");
}

TEST(AliasConfig, RefusesLinesItCannotReadNamingFileAndLine) {
    struct Case {
        std::string text, message;
    } cases[] = {
        {"[open\n", "a.ini, line 1: a section header needs a closing ']'."},
        {"\n[]\n", "a.ini, line 2: a section header needs an alias name."},
        {"PATH=/x\n", "a.ini, line 1: PATH= stands before any [alias name] section."},
        {"[a]\njust words\n", "a.ini, line 2: expected [alias name] or KEY=value, found 'just words'."},
        // A long line is quoted in part, not copied whole into the message (nor cut inside a
        // character: the 60th byte falls inside a three-byte one).
        {"[a]\n" + std::string(58, 'w') + "\xE8\xA1\xA8" + std::string(100000, 'x') + "\n",
         "a.ini, line 2: expected [alias name] or KEY=value, found '" + std::string(58, 'w') + "...'."},
    };
    for (const Case& c : cases) {
        try {
            ParseAliasConfig(c.text, "a.ini");
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const Exception& e) {
            // The whole message is compared, which pins the cut of the long line: 60 bytes would
            // end two bytes into the character, so the quote falls back to the 58 before it.
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(AliasConfig, AliasFolderNamesTheAliasAndTheFileOnEveryFailure) {
    TTempDir dir;
    const TAliasFile aliasFile(dir.File("aliases.ini"));
    const std::string& ini = aliasFile.Path();
    dir.Folder("tables");

    // The alias file has not been written yet, so this lookup must fail on the missing file; the
    // later cases need it in place.
    try {
        AliasFolder("dBASE Files");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "Alias 'dBASE Files': cannot read the alias file " + ini + ": file not found.");
    }
    WriteFile(dir.File("plain.txt"), "");
    // [Bare] stands right before a section that has a PATH, so a parser that let keys leak between
    // sections would fail its case. "tables" is relative and resolves to the folder made above, as
    // the alias file lies in the same directory.
    WriteFile(ini,
              "[dbase files]\nPATH=tables\n[Gone]\nPATH=/no/such/folder\n[Bare]\n[File]\nPATH=plain.txt\n");
    EXPECT_EQ(AliasFolder("dBASE Files"), dir.File("tables")) << "alias names compare without regard to case";
    struct Case {
        std::string alias, message;
    } cases[] = {
        {"Other", "Alias 'Other' not found in " + ini + "."},
        {"Gone", "Alias 'Gone': folder /no/such/folder does not exist (set in " + ini + ")."},
        {"Bare", "Alias 'Bare' has no PATH= in " + ini + "."},
        {"File", "Alias 'File': " + dir.File("plain.txt") + " is not a folder (PATH= in " + ini + ")."},
    };
    for (const Case& c : cases) {
        try {
            AliasFolder(c.alias);
            ADD_FAILURE() << c.alias;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(AliasConfig, AHugeAliasFileIsRefusedUnread) {
    TTempDir dir;
    const TAliasFile aliasFile(dir.File("aliases.ini"));
    const std::string& ini = aliasFile.Path();
    // The alias is well formed and the filler is one long comment line, so only the size can cause
    // the refusal: 24 bytes of text and 2097152 of filler make 2097176, over the limit of 1048576.
    WriteFile(ini, "[dBASE Files]\nPATH=/tmp\n" + std::string(2 << 20, ';'));
    try {
        AliasFolder("dBASE Files");
        ADD_FAILURE() << "read a 2 MiB alias file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Alias 'dBASE Files': cannot read the alias file " + ini + ": " +
                                   std::to_string(ReadFile(ini).size()) +
                                   " bytes, more than the 1048576 an alias file may be.");
    }
}

}  // namespace
