#include "platform/win32/Path.h"

#include <gtest/gtest.h>
#include <string>

using namespace snap;

TEST(Path, JoinKeepsOneSeparator)
{
    struct Case
    {
        const wchar_t *a, *b, *joined;
    } cases[] = {
        {L"/home/u", L"a.png", L"/home/u/a.png"},
        {L"/home/u/", L"a.png", L"/home/u/a.png"},
        {L"/home/u", L"/a.png", L"/home/u/a.png"},
        {L"/", L"etc", L"/etc"},
        {L"rel", L"sub/x", L"rel/sub/x"},
        {L"", L"x", L"x"},
        {L"/home/u", L"", L"/home/u"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.a, c.b), c.joined) << c.a << " + " << c.b;
}

TEST(Path, PartsOfAPath)
{
    EXPECT_EQ(PathFileName(L"/a/b/c.tar.gz"), L"c.tar.gz");
    EXPECT_EQ(PathFileName(L"name"), L"name");
    EXPECT_EQ(PathExtension(L"/a/b/c.tar.gz"), L".gz");
    EXPECT_EQ(PathExtension(L"/a.dir/file"), L"");
    EXPECT_EQ(PathExtension(L"/home/u/.profile"), L"");
    EXPECT_EQ(PathWithoutExtension(L"/a/b.png"), L"/a/b");
    EXPECT_EQ(PathFolder(L"/a/b/c"), L"/a/b");
    EXPECT_EQ(PathFolder(L"/c"), L"/");
    EXPECT_EQ(PathFolder(L"c"), L"");
    EXPECT_EQ(PathWithTrailingSlash(L"/a"), L"/a/");
    EXPECT_EQ(PathWithTrailingSlash(L"/a/"), L"/a/");
}

TEST(Path, EscapedFileNamesKeepOnlyUnreservedBytes)
{
    struct Case
    {
        std::string bytes, name;
    } cases[] = {
        {"Snapcrest", "Snapcrest"},
        {"a-b_c.d09", "a-b_c.d09"},
        {":0", "%3A0"},
        {"a/../b", "a%2F..%2Fb"},
        {"100% sure", "100%25%20sure"},
        {"\xC3\xA9~", "%C3%A9%7E"},
        {std::string("a\0b", 3), "a%00b"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapedFileName(c.bytes), c.name) << c.bytes;
}

TEST(Path, PlainFileNames)
{
    EXPECT_TRUE(IsPlainFileName(L"sourceimage_001.png"));
    for (const wchar_t* bad : {L"", L".", L"..", L"../x", L"a/b", L"/abs"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    EXPECT_FALSE(IsPlainFileName(std::wstring(L"a\0b", 3)));
}

TEST(Path, NonAsciiNamesReachTheFileSystemAsUtf8)
{
    EXPECT_EQ(NativePath(L"/tmp/Bild ä.png"), "/tmp/Bild \xC3\xA4.png");
    EXPECT_EQ(PathFromNative("/tmp/Bild \xC3\xA4.png"), L"/tmp/Bild ä.png");
    EXPECT_TRUE(PathFileExistsW(L"/"));
    EXPECT_TRUE(PathIsDirectoryW(L"/"));
    EXPECT_FALSE(PathFileExistsW(L"/no/such/path/here"));
}
