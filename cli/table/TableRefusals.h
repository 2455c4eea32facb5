// What table mode refuses before it writes anything, each with a message that names the file,
// what is wrong with it and the way out: a table marked with the code page that the run
// writes already (a second conversion would garble it), a table to be replaced in place that
// is read-only for the user, and a file to be replaced whose owner and group its new file
// could not keep (it would leave a table its owner cannot write). --force lifts the first two.
#pragma once

#include "AnsiString.h"
#include "CodeSet.h"
#include "table/CodePageMarks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The marks of a table's code page: its language driver and, when it has one, its .cpg file.
struct TableMarks {
    std::uint8_t languageDriver = 0;
    std::optional<AnsiString> cpg;       // the .cpg file's path
    std::optional<std::string> cpgText;  // and its text
};

// The code page the table's text is marked with: its language driver's, else its .cpg
// file's; nothing when neither names GBK or Big5.
std::optional<MarkedCodePage> MarkedWith(const TableMarks& marks);

// Raises UsageError (exit status 2), naming `table`, what marks it and --force, when its
// language driver or its .cpg file names the code page that `direction` writes:
//   "paper.dbf: the table is marked as Big5 already (language driver 0x78): converting it
//    again would garble its text; give --force to convert it all the same"
void RefuseConvertedAlready(const AnsiString& table, const TableMarks& marks, cvscan::Direction direction);

// Raises Exception ("paper.dbf is read-only: ...") for the first of `files` (those that
// exist) that is read-only for the user.
void RefuseReadOnly(const std::vector<AnsiString>& files);

// Raises Exception naming the first of `files` (those that exist, through symbolic links)
// whose owner and group a new file made by this user could not keep, and why.
void RefuseOwnerChange(const std::vector<AnsiString>& files);
