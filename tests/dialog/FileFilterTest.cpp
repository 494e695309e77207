// The file dialogs' filters as both windows read them.
#include "dialog/FileFilter.h"

#include <gtest/gtest.h>

TEST(FileFilter, PairsOfShownNameAndPattern)
{
    // Fields alternate shown name and pattern, split at each bar; the trailing bar adds no third
    // pair, and a pattern may list several globs joined by semicolons.
    const auto pairs = ParseFileFilter(CString("dat File(*.dat)|*.dat|JV File(*.JV)|*.JV;*.hex|"));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].shownName.ToUtf8(), "dat File(*.dat)");
    EXPECT_EQ(pairs[0].patterns.ToUtf8(), "*.dat");
    EXPECT_EQ(pairs[1].patterns.ToUtf8(), "*.JV;*.hex");
    EXPECT_TRUE(ParseFileFilter(CString("")).empty());
    // A last name with no pattern after it makes no pair, so only "a" with "*.a" is kept.
    EXPECT_EQ(ParseFileFilter(CString("a|*.a|half a pair")).size(), 1u);
}
