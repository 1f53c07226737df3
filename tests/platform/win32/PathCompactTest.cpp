// Shortening paths for display: the last component kept, "..." for the middle, the file
// name itself cut only when it cannot fit whole.
#include "platform/win32/headless/PathCompact.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Every character 6 pixels wide but "W", which is 12, so widths and counts differ.
int FakeWidth(std::wstring_view text)
{
    int width = 0;
    for (wchar_t c : text)
        width += c == L'W' ? 12 : 6;
    return width;
}

struct WidthCase
{
    const wchar_t* path;
    int width;
    const wchar_t* expected;
};

struct LengthCase
{
    const wchar_t* path;
    UINT max;
    const wchar_t* expected;
};
} // namespace

TEST(PathCompact, ToWidthKeepsTheEndAndShortensTheMiddle)
{
    const WidthCase cases[] = {
        // Fits: unchanged.
        {L"/home/user/file.txt", 6 * 19, L"/home/user/file.txt"},
        // One pixel short: the folder part gives way to "...".
        {L"/home/user/file.txt", 6 * 19 - 1, L"/home/.../file.txt"},
        {L"/home/user/file.txt", 6 * 15, L"/ho.../file.txt"},
        // Only "..." and the last component are left.
        {L"/home/user/file.txt", 6 * 12, L".../file.txt"},
        // Not even that: the file name is cut at its end.
        {L"/home/user/file.txt", 6 * 8, L"file...."},
        {L"/home/user/file.txt", 6 * 7, L"file..."},
        {L"/home/user/file.txt", 6 * 3, L"..."},
        {L"/home/user/file.txt", 6 * 2, L".."},
        {L"/home/user/file.txt", 5, L""},
        // Backslashes separate too; wide letters count by their width.
        {L"C:\\WWW\\docs\\a.htm", 6 * 12 + 12, L"C:\\W...\\a.htm"},
        // A bare name has no middle.
        {L"averyverylongname.txt", 6 * 10, L"averyve..."},
    };
    for (const WidthCase& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.path, c.path + std::wcslen(c.path)) << " " << c.width);
        EXPECT_EQ(snap::CompactPathToWidth(c.path, c.width, FakeWidth), c.expected);
    }
}

TEST(PathCompact, ExCountsCharactersWithTheTerminator)
{
    const LengthCase cases[] = {
        {L"C:\\path1\\path2\\sample.txt", 26, L"C:\\path1\\path2\\sample.txt"},
        {L"C:\\path1\\path2\\sample.txt", 25, L"C:\\path1\\p...\\sample.txt"},
        {L"C:\\path1\\path2\\sample.txt", 18, L"C:\\...\\sample.txt"},
        {L"C:\\path1\\path2\\sample.txt", 15, L"...\\sample.txt"},
        {L"C:\\path1\\path2\\sample.txt", 10, L"sample..."},
        {L"C:\\path1\\path2\\sample.txt", 2, L"."},
        {L"C:\\path1\\path2\\sample.txt", 1, L""},
    };
    for (const LengthCase& c : cases)
    {
        SCOPED_TRACE(c.max);
        std::vector<wchar_t> out(c.max + 1, L'#');
        ASSERT_TRUE(PathCompactPathExW(out.data(), c.path, c.max, 0));
        EXPECT_EQ(std::wstring(out.data()), c.expected);
        EXPECT_LE(std::wcslen(out.data()), c.max ? c.max - 1 : 0);
    }
    EXPECT_FALSE(PathCompactPathExW(nullptr, L"a", 4, 0));
    wchar_t out[4] = L"xyz";
    EXPECT_FALSE(PathCompactPathExW(out, nullptr, 4, 0));
}
