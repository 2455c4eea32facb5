// The environment set for a test and put back, whatever was changed and how often; the alias
// file written as the engine reads it and named while it lives, one inside another.
#include "AliasConfig.h"
#include "Environment.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

using namespace testsupport;

namespace {

// An unset variable gives nullopt, which keeps it apart from one set to an empty string.
std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ScopedEnvironment, PutsBackWhatWasThereAndRemovesWhatWasNot) {
    ::setenv("TS_SET", "before", 1);
    ::setenv("TS_UNSET", "before", 1);
    ::unsetenv("TS_NEW");
    {
        TScopedEnvironment environment;
        environment.Set("TS_SET", "first");
        // The second Set must not make "first" the value to put back.
        environment.Set("TS_SET", "second");
        environment.Unset("TS_UNSET");
        // Set, removed and set again: the variable did not exist at the start, so it must be gone
        // afterwards.
        environment.Set("TS_NEW", "new");
        environment.Unset("TS_NEW");
        environment.Set("TS_NEW", "newer");
        EXPECT_EQ(Get("TS_SET"), "second");
        EXPECT_EQ(Get("TS_UNSET"), std::nullopt);
        EXPECT_EQ(Get("TS_NEW"), "newer");
    }
    // The scope has ended, so these read what the destructor of environment left behind.
    EXPECT_EQ(Get("TS_SET"), "before");
    EXPECT_EQ(Get("TS_UNSET"), "before");
    EXPECT_EQ(Get("TS_NEW"), std::nullopt);
    ::unsetenv("TS_SET");
    ::unsetenv("TS_UNSET");
}

TEST(AliasFile, NamesItsFileForTheEngineWhileItLivesOneInsideAnother) {
    TTempDir dir;
    const std::string tables = dir.Folder("tables"), others = dir.Folder("other tables");
    // The variable may already be set where the test runs, so its value or its absence is noted
    // here and compared at the end.
    const std::optional<std::string> before = Get("DBENGINE_CONFIG");
    {
        // The blanks in an alias name and in a folder's path must survive being written and read.
        const TAliasFile aliases(dir.File("aliases.ini"), {{"dBASE Files", tables}, {"Archive", others}});
        EXPECT_EQ(AliasConfigPath(), dir.File("aliases.ini"));
        EXPECT_EQ(AliasFolder("dBASE Files"), tables);
        EXPECT_EQ(AliasFolder("Archive"), others);
        {
            const TAliasFile missing(dir.File("none.ini"));
            EXPECT_EQ(AliasConfigPath(), dir.File("none.ini"));
            EXPECT_FALSE(std::ifstream(missing.Path()).good()) << "named, not written";
        }
        // With the inner object gone, the outer one's path must be back, not the value held in
        // before.
        EXPECT_EQ(AliasConfigPath(), dir.File("aliases.ini"));
    }
    EXPECT_EQ(Get("DBENGINE_CONFIG"), before);
}

}  // namespace
