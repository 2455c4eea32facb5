// The unit's globals before any window exists, and the nesting of its initialisation and
// finalisation.
#include "Unit1.h"

#include <gtest/gtest.h>

namespace {

TEST(Unit1, BeforeAnyWindowTableBaseNameIsEmptyAndThereIsNoForm1) {
    EXPECT_EQ(TableBaseName, "");
    EXPECT_EQ(Form1, nullptr);
}

TEST(Unit1, InitialisationAndFinalisationNest) {
    // The program's own initialisation has run once (count -1). A second request changes
    // nothing; the finalisation that matches it releases nothing.
    TableBaseName = "paper";
    InitializeUnit1();
    EXPECT_EQ(TableBaseName, "paper");
    FinalizeUnit1();
    EXPECT_EQ(TableBaseName, "paper");

    // The last finalisation releases the string, and only that one.
    TableBaseName.assign(1000, 'x');
    FinalizeUnit1();
    EXPECT_EQ(TableBaseName, "");
    EXPECT_LT(TableBaseName.capacity(), 1000u);
    TableBaseName = "kept";
    FinalizeUnit1();  // count 1: releases nothing
    EXPECT_EQ(TableBaseName, "kept");

    // Back to the program's state: the initialisation that finds 0 empties the string.
    InitializeUnit1();  // count 0: only counts
    EXPECT_EQ(TableBaseName, "kept");
    InitializeUnit1();  // count -1: sets up
    EXPECT_EQ(TableBaseName, "");
}

}  // namespace
