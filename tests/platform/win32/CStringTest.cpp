/*
 * Sets out the results expected of CString for searching, slicing, in-place editing, case mapping,
 * tokenizing, raw buffer access and formatting. Each test builds its own strings, so nothing
 * passes from one test to the next. Inside the editing, tokenizing and buffer tests the order
 * matters, because an expectation applies to the text or position that the calls before it left.
 */
#include "platform/win32/headless/CString.h"

#include <gtest/gtest.h>

TEST(CString, SearchAndSliceClampLikeMfc)
{
    const CString s(L"one,two,three");
    EXPECT_EQ(s.Find(L','), 3);
    EXPECT_EQ(s.Find(L',', 4), 7);
    EXPECT_EQ(s.Find(L"two"), 4);
    EXPECT_EQ(s.Find(L"x"), -1);
    EXPECT_EQ(s.Find(L',', 99), -1);
    EXPECT_EQ(s.ReverseFind(L','), 7);
    // The argument is a set of characters, not a word: 't' at 4 comes before 'w' at 5.
    EXPECT_EQ(s.FindOneOf(L"wt"), 4);
    EXPECT_EQ(s.Mid(4, 3), L"two");
    EXPECT_EQ(s.Mid(8), L"three");
    // The start is raised to 0 while the count stays 3; shortening the count by 2 as well would
    // give "o".
    EXPECT_EQ(s.Mid(-2, 3), L"one");
    EXPECT_EQ(s.Mid(50), L"");
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Right(5), L"three");
    EXPECT_EQ(s.Right(-1), L"");
    EXPECT_EQ(s.SpanExcluding(L","), L"one");
    EXPECT_EQ(CString(L"123abc").SpanIncluding(L"0123456789"), L"123");
}

TEST(CString, EditingOperations)
{
    CString s(L"  a-b-c  ");
    s.Trim();
    EXPECT_EQ(s, L"a-b-c");
    EXPECT_EQ(s.Replace(L'-', L'+'), 2);
    EXPECT_EQ(s, L"a+b+c");
    EXPECT_EQ(s.Replace(L"+", L"::"), 2);
    EXPECT_EQ(s, L"a::b::c");
    EXPECT_EQ(s.Replace(L"", L"x"), 0);
    EXPECT_EQ(s.Remove(L':'), 4);
    EXPECT_EQ(s.Insert(1, L"--"), 5);
    EXPECT_EQ(s, L"a--bc");
    // The count 10 is cut to the 4 characters after index 1, and the result is the new length.
    EXPECT_EQ(s.Delete(1, 10), 1);
    EXPECT_EQ(s, L"a");
    CString t(L"xxHixx");
    EXPECT_EQ(t.TrimLeft(L'x'), L"Hixx");
    EXPECT_EQ(t.TrimRight(L"x"), L"Hi");
}

TEST(CString, CaseIsUnicodeAware)
{
    CString s(L"Grüße ÄÖ");
    // One character maps to one character: ß has no single upper-case form.
    EXPECT_EQ(CString(s).MakeUpper(), L"GRÜßE ÄÖ");
    EXPECT_EQ(CString(s).MakeLower(), L"grüße äö");
    EXPECT_EQ(CString(L"INFO").CompareNoCase(L"info"), 0);
    EXPECT_EQ(CString(L"ÄRGER").CompareNoCase(L"ärger"), 0);
    EXPECT_LT(CString(L"a").CompareNoCase(L"B"), 0);
    EXPECT_GT(CString(L"b").Compare(L"B"), 0);
}

TEST(CString, TokenizeWalksTokens)
{
    const CString s(L",a,,bc,");
    int pos = 0;
    EXPECT_EQ(s.Tokenize(L",", pos), L"a");
    EXPECT_EQ(s.Tokenize(L",", pos), L"bc");
    EXPECT_EQ(s.Tokenize(L",", pos), L"");
    EXPECT_EQ(pos, -1);
}

TEST(CString, BufferAndFormat)
{
    CString s;
    wchar_t* p = s.GetBuffer(10);
    p[0] = L'h';
    p[1] = L'i';
    p[2] = 0;
    // Without a length, ReleaseBuffer measures up to the zero, so p[2] has to be written first.
    s.ReleaseBuffer();
    EXPECT_EQ(s, L"hi");
    EXPECT_EQ(s.GetLength(), 2);
    s.Format(L"%s=%d", L"n", 5);
    s.AppendFormat(L" (%S)", "ok");
    EXPECT_EQ(s, L"n=5 (ok)");
    EXPECT_EQ(CString("caf\xC3\xA9"), L"café");
}
