/*
 * Checks wildcard matching from a table, then how a search or attribute query reports missing
 * folders, unmatched patterns and special files, using paths a Linux system has.
 */
#include "platform/win32/headless/FileFind.h"

#include <gtest/gtest.h>

TEST(FileFind, WildcardsFollowWindowsRules)
{
    struct Case
    {
        // "*.*" also matches names without a dot, "abc.*" matches plain "abc", "?" needs exactly
        // one character, and case is ignored even for "ä".
        const wchar_t *name, *pattern;
        bool matches;
    } cases[] = {
        {L"a.png", L"*.png", true}, {L"A.PNG", L"*.png", true},   {L"a.png.bak", L"*.png", false},
        {L"README", L"*.*", true},  {L"a.b.c", L"*.*", true},     {L"abc", L"a?c", true},
        {L"ac", L"a?c", false},     {L"abc", L"abc.*", true},     {L"", L"*", true},
        {L"aXbXc", L"a*b*c", true}, {L"aXbX", L"a*b*c", false},   {L"ä.png", L"Ä.PNG", true},
        {L"x", L"", false},         {L"long-name", L"*-*", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snap::MatchesWildcard(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(FileFind, MissingFolderAndNoMatchAreDistinguished)
{
    WIN32_FIND_DATAW data;
    EXPECT_EQ(FindFirstFileW(L"/no/such/folder/*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(FindFirstFileW(L"/*.no-such-extension-here", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A bare "/" leaves no name to search for, so the search fails although its attributes can be
    // read.
    HANDLE h = FindFirstFileW(L"/", &data);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileAttributesW(L"/") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(L"/dev/null") & FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_SYSTEM);
    EXPECT_EQ(GetFileAttributesW(L"/no/such"), INVALID_FILE_ATTRIBUTES);
    wchar_t buf[4096];
    EXPECT_GT(GetCurrentDirectoryW(4096, buf), 0u);
}
