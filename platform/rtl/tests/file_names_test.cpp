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
    // UTF-8 paths, as the file system has them: 表 is E8 A1 A8, whose last byte would be a
    // lead byte in 936 and 950; the '/' or '.' after it is still a delimiter or a dot.
    {"/data/\xE8\xA1\xA8/paper.dbf", "/data/\xE8\xA1\xA8/", "paper.dbf", "paper"},
    {"/data/\xE8\xA1\xA8.dbf", "/data/", "\xE8\xA1\xA8.dbf", "\xE8\xA1\xA8"},
    {"/\xE8\xA1\xA8\xE6\xA0\xBC/\xE8\xB3\x87.d", "/\xE8\xA1\xA8\xE6\xA0\xBC/", "\xE8\xB3\x87.d",
     "\xE8\xB3\x87"},
    // A lead byte before '/' at the end of a folder's name in code page bytes (damaged or
    // not, it cannot take the '/').
    {"/\xB1/x.dbf", "/\xB1/", "x.dbf", "x"},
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
