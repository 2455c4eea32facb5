#include "FileNames.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    AnsiString path, folder, name, base;
};

// The base name is what the window shows for a chosen table: no folder, no extension.
const Case kCases[] = {
    {"/data/paper.dbf", "/data/", "paper.dbf", "paper"},
    {"/data/a.b.dbf", "/data/", "a.b.dbf", "a.b"},
    {"/data/.dbf", "/data/", ".dbf", ""},
    {"/data/noext", "/data/", "noext", "noext"},
    {"paper.dbf", "", "paper.dbf", "paper"},
    {"/data.d/file", "/data.d/", "file", "file"},
    {"/", "/", "", ""},
    {"", "", "", ""},
    {"/with space/my table.dbf", "/with space/", "my table.dbf", "my table"},
    // GB2312 and Big5 names: a backslash trail byte (Big5 A5 5C) is part of its character.
    {"/d/\xB1\xED.dbf", "/d/", "\xB1\xED.dbf", "\xB1\xED"},
    {"/d/\xA5\x5C\xAF\xE0.dbf", "/d/", "\xA5\x5C\xAF\xE0.dbf", "\xA5\x5C\xAF\xE0"},
};

TEST(FileNames, SplitsFolderNameAndExtension) {
    for (const Case& c : kCases) {
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ChangeFileExt(ExtractFileName(c.path), ""), c.base) << c.path;
    }
}

TEST(FileNames, ChangeFileExtReplacesOrAppends) {
    EXPECT_EQ(ChangeFileExt("paper.dbf", ".dbt"), "paper.dbt");
    EXPECT_EQ(ChangeFileExt("paper", ".dbf"), "paper.dbf");
    EXPECT_EQ(ChangeFileExt("/a.d/paper", ".dbf"), "/a.d/paper.dbf");
}

}  // namespace
