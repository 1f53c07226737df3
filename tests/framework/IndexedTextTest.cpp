/*
 * Fills numbered placeholders in one text, step by step: a call replaces the first match in place,
 * or returns false and leaves the text alone if its number is absent.
 */
#include "framework/IndexedText.h"

#include <gtest/gtest.h>

TEST(IndexedText, OnlyTheFirstPlaceholderOfItsNumberIsFilled)
{
    CString text(L"{1} of {2}, {1} again");
    EXPECT_TRUE(ReplaceIndexedString(text, 1, L"one"));
    EXPECT_EQ(text, L"one of {2}, {1} again");
    EXPECT_TRUE(ReplaceIndexedNumber(text, 2, -42));
    EXPECT_EQ(text, L"one of -42, {1} again");
    EXPECT_TRUE(ReplaceIndexedArgument(text, 1, L"{2}"));
    EXPECT_EQ(text, L"one of -42, {2} again") << "a value is not searched again";
    EXPECT_FALSE(ReplaceIndexedString(text, 3, L"x"));
    EXPECT_EQ(text, L"one of -42, {2} again");
}
