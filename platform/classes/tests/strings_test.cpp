/*
 * Follows one list through adding, reading and clearing, counting the change events on the way.
 */
#include "Exception.h"
#include "Strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, AddClearAndText) {
    TStrings sql;
    int changes = 0;
    sql.OnChange = [&] { ++changes; };
    EXPECT_EQ(sql.Add("SELECT * FROM \"paper\""), 0);
    EXPECT_EQ(sql.Count(), 1);
    EXPECT_EQ(sql.Strings(0), "SELECT * FROM \"paper\"");
    EXPECT_EQ(sql.Text(), "SELECT * FROM \"paper\"\n");
    sql.Clear();
    EXPECT_EQ(sql.Count(), 0);
    EXPECT_EQ(sql.Text(), "");
    sql.Clear();  // already empty: no change to report
    // One event came from Add and one from the first Clear.
    EXPECT_EQ(changes, 2);
    EXPECT_THROW(sql.Strings(0), Exception);
}

}  // namespace
