#include "CodePageText.h"
#include "FileSystemNames.h"
#include "Exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Case {
    unsigned codePage;
    std::string bytes;
    QString text;
};

// Both ways: these bytes show as this text, and this text typed gives these bytes.
TEST(CodePageText, ConvertsBothWays) {
    const Case cases[] = {
        {936, "", QString()},
        {936, "Label1 &&", QStringLiteral("Label1 &&")},
        {936, "\xD6\xD0\xCE\xC4", QString::fromUtf16(u"中文")},
        {936, "\xBC\xF2\xD7\xAA\xB7\xB1", QString::fromUtf16(u"简转繁")},
        {950, "\xC2\xB2\xC2\xE0\xC1\x63", QString::fromUtf16(u"簡轉繁")},
        {950, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", QString::fromUtf16(u"新細明體")},
        {950,
         "a\xA4\xA4"
         "b",
         QString::fromUtf16(u"a中b")},
        // The extension area as Big5-HKSCS has it: hiragana from C6E7, katakana to C7F2.
        {950, "\xC6\xE7", QString::fromUtf16(u"ぁ")},
        {950, "\xC7\xF2", QString::fromUtf16(u"ヶ")},
        {950,
         "\xA4\xA4\xC6\xE8\xC7\x7B"
         "x",
         QString::fromUtf16(u"中あァx")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(ToUnicode(c.bytes, c.codePage), c.text);
        EXPECT_EQ(FromUnicode(c.text, c.codePage), c.bytes);
    }
}

TEST(CodePageText, BytesTheCodePageCannotShowBecomeReplacementCharacters) {
    EXPECT_EQ(ToUnicode("a\xA4", 950), QString::fromUtf16(u"a\uFFFD"));       // lead byte cut off
    EXPECT_EQ(ToUnicode("\xA1\x30z", 936), QString::fromUtf16(u"\uFFFD0z"));  // no such trail byte
}

TEST(CodePageText, RefusesWhatTheCodePageCannotHold) {
    const QString thai = QString::fromUtf16(u"中ก");
    EXPECT_FALSE(TryFromUnicode(thai, 936));
    EXPECT_FALSE(TryFromUnicode(thai, 950));
    EXPECT_EQ(FirstUnencodable(thai, 950), U'\u0E01');
    // U+FFFD stands for bytes lost already; writing it back would store a wrong character.
    EXPECT_FALSE(TryFromUnicode(QString::fromUtf16(u"a\uFFFD"), 950));
    // Kana are in code page 936 too (GB2312 row 4), where windows-936 has them.
    EXPECT_EQ(FromUnicode(QString::fromUtf16(u"ぁ"), 936), "\xA4\xA1");
    try {
        FromUnicode(thai, 936);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "U+0E01 cannot be written in code page 936.");
    }
    EXPECT_THROW(ToUnicode("x", 1252), Exception);
}

// Code page 950 holds ten characters twice (box drawing, and 兀 嗀); typing one gives the
// code page's preferred cell, as on the platform.
bool isBig5Duplicate(int lead, int trail) {
    const int code = (lead << 8) | trail;
    return (code >= 0xA2A4 && code <= 0xA2A7) || code == 0xA2CC || code == 0xA2CE ||
           (code >= 0xF9FA && code <= 0xF9FD);
}

// A double-byte cell of a code page that shows as one real character (not U+FFFD, not private
// use, which nothing a user types gives), with its bytes, what it shows and a name for
// messages.
struct ShownCell {
    int lead, trail;
    std::string bytes;
    QString shown;
    char where[32];
};

// Calls `check` on every shown cell of `codePage`; returns how many there were.
template <typename Check>
int forEachShownCell(unsigned codePage, Check check) {
    int cells = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            ShownCell cell{lead, trail, {static_cast<char>(lead), static_cast<char>(trail)}, {}, {}};
            cell.shown = ToUnicode(cell.bytes, codePage);
            if (cell.shown.size() != 1 || cell.shown[0] == QChar(0xFFFD)) continue;
            const ushort u = cell.shown[0].unicode();
            if (u >= 0xE000 && u <= 0xF8FF) continue;
            std::snprintf(cell.where, sizeof cell.where, "cp%u %02X%02X U+%04X", codePage, lead, trail, u);
            check(cell);
            ++cells;
        }
    }
    return cells;
}

// Every double-byte cell that shows as one real character gives its own bytes back, so
// that text the user leaves alone, or retypes, is stored as it was.
TEST(CodePageText, EveryShownCellTypesBackToItsBytes) {
    for (unsigned codePage : {936u, 950u}) {
        const int cells = forEachShownCell(codePage, [&](const ShownCell& cell) {
            if (codePage == 950 && isBig5Duplicate(cell.lead, cell.trail)) return;
            const std::optional<AnsiString> back = TryFromUnicode(cell.shown, codePage);
            ASSERT_TRUE(back.has_value()) << cell.where;
            if (*back != cell.bytes) {
                char got[16];
                std::snprintf(got, sizeof got, "%02X%02X", static_cast<unsigned char>((*back)[0]),
                              back->size() > 1 ? static_cast<unsigned char>((*back)[1]) : 0);
                ADD_FAILURE() << cell.where << " -> " << got;
            }
        });
        EXPECT_GT(cells, 13000) << codePage;
    }
}

// A file name goes from the dialog to the screen's code page through ICU, and from there to
// the file system's UTF-8 through the C library (FileSystemNames): both must agree on every
// character a user can type, or a chosen file would not be found.
TEST(CodePageText, FileSystemNamesAgreeWithTheScreenOnEveryCharacter) {
    for (unsigned codePage : {936u, 950u}) {
        const int cells = forEachShownCell(codePage, [&](const ShownCell& cell) {
            std::string onDisk;
            try {
                onDisk = ToFileSystemName(cell.bytes, codePage);
            } catch (const Exception& e) {
                ADD_FAILURE() << cell.where << ": " << e.Message();
                return;
            }
            EXPECT_EQ(QString::fromUtf8(onDisk), cell.shown) << cell.where;
            // Back, from a name on disk to the screen: the same character (one that Big5 has
            // twice may come back as either of its codes).
            if (!TryFromUnicode(cell.shown, codePage)) return;
            const std::optional<AnsiString> back = TryFromFileSystemName(onDisk, codePage);
            ASSERT_TRUE(back.has_value()) << cell.where;
            EXPECT_EQ(ToUnicode(*back, codePage), cell.shown) << cell.where;
        });
        EXPECT_GT(cells, 13000) << codePage;
    }
}

}  // namespace
