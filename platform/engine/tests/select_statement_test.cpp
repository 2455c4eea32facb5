// The one statement form the engine runs, the identifier rules, and resolving a table
// name inside the alias folder and nowhere else.
#include "Exception.h"
#include "SelectStatement.h"
#include "Files.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// ParseSelectTable turns a statement into a bare table name, and ResolveTableFile turns such a
// name into a path inside a given folder. The tests call them separately, and both refuse a slash
// and a zero byte themselves. Accepted input is compared with the exact result, refused input with
// the text of the Exception. The rows of the last test share one temporary folder, which is filled
// before the first lookup.
TEST(SelectStatement, AcceptsRegularAndDelimitedNamesInAnyCase) {
    // A name keeps the case it was written in, loses its outer quotes and has each doubled quote
    // made one, so four quotes in a row give a single quote. Between quotes, keywords, dots and
    // semicolons are plain characters.
    struct Case {
        std::string statement, table;
    } cases[] = {
        {"SELECT * FROM paper", "paper"},
        {"select * from Paper;", "Paper"},
        {"  SeLeCt\t*\nFrOm\r\n paper_2$  ;  ", "paper_2$"},
        {"SELECT*FROM\"paper\"", "paper"},
        {"SELECT * FROM \"my paper\"", "my paper"},
        {"SELECT * FROM \"select\"", "select"},
        {"SELECT * FROM \"a.b\"", "a.b"},
        {"SELECT * FROM \"say \"\"hi\"\"\";", "say \"hi\""},
        {"SELECT * FROM \"\"\"\"", "\""},
        {"SELECT * FROM \"DROP TABLE x; --\"", "DROP TABLE x; --"},
        {"SELECT * FROM \xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4"},
        {"SELECT * FROM \"\xB1\xED \\ x\"", "\xB1\xED \\ x"},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSelectTable(c.statement), c.table) << c.statement;
}

// Positions count from 1 and point at the first text that does not fit: in SELECT * FROM a.b the
// name starts at 15, so the dot is at 16.
TEST(SelectStatement, RefusesEverythingElseSayingWhatWasExpected) {
    // The zero-byte row passes its length, 14 characters before the quote and 5 from it on;
    // without it the string would end at the zero and test an unclosed quote instead.
    struct Case {
        std::string statement, message;
    } cases[] = {
        {"", "Invalid query: expected SELECT * FROM <table>, found the end."},
        {"UPDATE paper SET a=1",
         "Invalid query: expected SELECT * FROM <table>, found 'UPDATE' at position 1."},
        {"SELECT a FROM paper", "Invalid query: expected SELECT * FROM <table>, found 'a' at position 8."},
        {"SELECT * FROM", "Invalid query: expected a table name after FROM, found the end."},
        {"SELECT * FROM a.b",
         "Invalid query: expected the end of the statement after the table name, found '.' at position 16."},
        {"SELECT * FROM my paper",
         "Invalid query: expected the end of the statement after the table name, found 'paper' at position "
         "18."},
        {"SELECT * FROM paper WHERE 1=1",
         "Invalid query: expected the end of the statement after the table name, found 'WHERE' at position "
         "21."},
        {"SELECT * FROM paper; DROP TABLE paper",
         "Invalid query: expected the end of the statement after the table name, found 'DROP' at position "
         "22."},
        {"SELECT * FROM paper;;",
         "Invalid query: expected the end of the statement after the table name, found ';' at position 21."},
        {"SELECT * FROM \"open", "Invalid query: a quoted table name needs its closing '\"', found the end."},
        {"SELECT * FROM \"\"", "Invalid query: the table name \"\" is empty."},
        {"SELECT * FROM 9lives",
         "Invalid query: expected a table name after FROM (write it between double quotes if it holds other "
         "characters), found '9lives' at position 15."},
        {"SELECT * FROM \"../etc/passwd\"",
         "Invalid table name '../etc/passwd': a table name cannot hold '/'."},
        {std::string("SELECT * FROM \"a\0b\"", 19), "Invalid table name: it holds a zero byte."},
        {"SELECT * FROM paper --",
         "Invalid query: expected the end of the statement after the table name, found '-' at position 21."},
    };
    for (const Case& c : cases) {
        try {
            ParseSelectTable(c.statement);
            ADD_FAILURE() << "accepted " << c.statement;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(ResolveTableFile, FindsTheExactNameElseTheOneThatDiffersInCaseOnly) {
    TTempDir dir;
    // The files are empty because the lookup goes by name alone. The twin pair needs a file system
    // that tells case apart, or there would be nothing ambiguous.
    for (const char* name :
         {"paper.dbf", "Mixed.DBF", "a.b.dbf", "my paper.dbf", "twin.dbf", "TWIN.dbf", "select.dbf"})
        WriteFile(dir.File(name), "");
    // The file inside sub exists, so the refusal of sub/inner comes from the slash, not from a
    // missing file.
    dir.Folder("sub");
    WriteFile(dir.File("sub/inner.dbf"), "");
    struct Case {
        std::string name, file;
    } cases[] = {
        {"paper", "paper.dbf"}, {"PAPER", "paper.dbf"},       {"mixed", "Mixed.DBF"},
        {"a.b", "a.b.dbf"},     {"my paper", "my paper.dbf"}, {"twin", "twin.dbf"},
        {"TWIN", "TWIN.dbf"},   {"select", "select.dbf"},
    };
    // An exact match wins: twin and TWIN each get their own file, though each also matches the
    // other when case is ignored.
    for (const Case& c : cases) EXPECT_EQ(ResolveTableFile(dir.Path(), c.name), dir.File(c.file)) << c.name;

    struct Failure {
        std::string name, message;
    } failures[] = {
        {"Twin", "Table 'Twin' is ambiguous in " + dir.Path() + ": "},
        {"none", "Table 'none' not found in " + dir.Path() + " (looked for none.dbf)."},
        {"sub/inner", "Invalid table name 'sub/inner': a table name cannot hold '/'."},
        {"../paper", "Invalid table name '../paper': a table name cannot hold '/'."},
        {std::string("paper\0x", 7), "Invalid table name: it holds a zero byte."},
        {"", "Invalid table name: it is empty."},
    };
    for (const Failure& f : failures) {
        try {
            ResolveTableFile(dir.Path(), f.name);
            ADD_FAILURE() << "resolved " << f.name;
        } catch (const Exception& e) {
            // Only the start is compared, since the ambiguity message goes on after its colon with
            // text not fixed here.
            EXPECT_EQ(e.Message().substr(0, f.message.size()), f.message);
        }
    }
}

}  // namespace
