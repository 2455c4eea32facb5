// Names turned between the code pages 936 and 950 and the file system's UTF-8, both ways,
// and the errors that name what cannot be turned.
#include "Exception.h"
#include "FileSystemNames.h"
#include "MessageOf.h"

#include <gtest/gtest.h>

namespace {

struct Name {
    unsigned codePage;
    AnsiString bytes;  // in the code page
    std::string utf8;  // as the file system has it
};

const Name kNames[] = {
    {936, "/data/paper.dbf", "/data/paper.dbf"},
    {950, "/data/paper.dbf", "/data/paper.dbf"},
    // 表格资料 / 論文 in GB2312, 表格資料 / 論文 in Big5.
    {936, "/data/\xB1\xED\xB8\xF1\xD7\xCA\xC1\xCF/paper.dbf",
     "/data/\xE8\xA1\xA8\xE6\xA0\xBC\xE8\xB5\x84\xE6\x96\x99/paper.dbf"},
    {950, "/data/\xAA\xED\xAE\xE6\xB8\xEA\xAE\xC6/paper.dbf",
     "/data/\xE8\xA1\xA8\xE6\xA0\xBC\xE8\xB3\x87\xE6\x96\x99/paper.dbf"},
    {950, "\xBD\xD7\xA4\xE5.dbf", "\xE8\xAB\x96\xE6\x96\x87.dbf"},
    // A Big5 trail byte that is '\' (功 A5 5C) stays inside its character.
    {950, "/d/\xA5\x5C.dbf", "/d/\xE5\x8A\x9F.dbf"},
    // The extension area of 950: the kana a (C6E7) as Big5-HKSCS has it, U+3041.
    {950, "/d/\xC6\xE7.dbf", "/d/\xE3\x81\x81.dbf"},
    // GBK beyond GB2312: 堃 (88 D2 in 936).
    {936, "\x88\xD2", "\xE5\xA0\x83"},
};

TEST(FileSystemNames, TurnNamesBothWaysInEachCodePage) {
    for (const Name& n : kNames) {
        EXPECT_EQ(ToFileSystemName(n.bytes, n.codePage), n.utf8) << n.codePage << " " << n.bytes;
        EXPECT_EQ(FromFileSystemName(n.utf8, n.codePage), n.bytes) << n.codePage << " " << n.utf8;
    }
}

using testsupport::messageOf;

TEST(FileSystemNames, WhatCannotBeTurnedIsAnErrorNamingIt) {
    // A lead byte with nothing after it, and a pair that is no character.
    EXPECT_EQ(messageOf([] { ToFileSystemName("/d/a\xB1", 936); }),
              "The file name '/d/a\xB1' holds the bytes 0xB1 at position 5, which are no character of code "
              "page 936.");
    EXPECT_EQ(messageOf([] { ToFileSystemName("x\xA1\x30y", 950); }),
              "The file name 'x\xA1\x30y' holds the bytes 0xA1 0x30 at position 2, which are no character of "
              "code page "
              "950.");
    // é is not in Big5 (GBK has it, for pinyin); 简 (U+7B80) is not in Big5; a byte that is not UTF-8.
    EXPECT_EQ(messageOf([] { FromFileSystemName("/d/caf\xC3\xA9.dbf", 950); }),
              "The file name '/d/caf?.dbf' holds U+00E9, which code page 950 cannot hold.");
    EXPECT_EQ(messageOf([] { FromFileSystemName("/d/\xE7\xAE\x80\xE8\xA1\xA8", 950); }),
              "The file name '/d/?\xAA\xED' holds U+7B80, which code page 950 cannot hold.");
    EXPECT_EQ(messageOf([] { FromFileSystemName("/d/\xFF", 936); }),
              "The file name '/d/?' holds the byte 0xFF, which code page 936 cannot hold.");
    EXPECT_FALSE(TryFromFileSystemName("/d/\xED\x95\x9C", 936).has_value());  // Hangul: not in GBK
    EXPECT_EQ(TryFromFileSystemName("/d/\xE7\xAE\x80", 936), AnsiString("/d/\xBC\xF2"));
}

}  // namespace
