/*
 * Feeds literal paths and names to the path functions and compares whole strings, so a lost or
 * doubled separator shows up. Most inputs sit in tables whose rows carry the expected text and,
 * where the function reports one, its success flag. Functions that write into a caller's buffer
 * are also checked for what they leave there on failure. The tests share no state; the last one
 * also asks the real file system about the root folder and a missing path.
 */
#include "platform/win32/headless/Path.h"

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
    // A dot that begins the name starts no extension, and in the row above the dot belongs to a
    // folder.
    EXPECT_EQ(PathExtension(L"/home/u/.profile"), L"");
    EXPECT_EQ(PathWithoutExtension(L"/a/b.png"), L"/a/b");
    EXPECT_EQ(PathFolder(L"/a/b/c"), L"/a/b");
    // The root keeps its slash as a folder, while a bare name has an empty one.
    EXPECT_EQ(PathFolder(L"/c"), L"/");
    EXPECT_EQ(PathFolder(L"c"), L"");
    EXPECT_EQ(PathWithTrailingSlash(L"/a"), L"/a/");
    EXPECT_EQ(PathWithTrailingSlash(L"/a/"), L"/a/");
}

TEST(Path, CanonicalFormResolvesDotsInTheTextAlone)
{
    struct Case
    {
        const wchar_t *path, *canonical;
        BOOL ok;
    } cases[] = {
        {L"/opt/snap/./addins/x", L"/opt/snap/addins/x", TRUE},
        {L"/opt/snap/addins/sub/../x", L"/opt/snap/addins/x", TRUE},
        {L"/opt//snap/", L"/opt/snap/", TRUE},
        {L"/../../etc", L"/etc", TRUE},
        {L"/a/..", L"/", TRUE},
        {L"/", L"/", TRUE},
        {L"./addins/x", L"", FALSE},
        {L"", L"", FALSE},
    };
    for (const Case& c : cases)
    {
        // The junk makes the failing rows prove that the buffer is emptied, not merely left alone.
        wchar_t out[MAX_PATH] = L"junk";
        EXPECT_EQ(PathCanonicalizeW(out, c.path), c.ok) << c.path;
        EXPECT_EQ(std::wstring(out), c.canonical) << c.path;
    }
    wchar_t out[MAX_PATH];
    // The slash and MAX_PATH letters make MAX_PATH + 1 characters even before the terminator.
    EXPECT_FALSE(PathCanonicalizeW(out, (L"/" + std::wstring(MAX_PATH, L'a')).c_str())) << "too long";
    EXPECT_EQ(out[0], L'\0');
}

TEST(Path, RelativePathLeadsFromAFolderOrAFile)
{
    // The attributes decide where the walk starts: as a file, "options.xml" is dropped first. From
    // "/opt/snap/deep/" to "/usr/bin/x" the root alone is shared, hence three "../".
    constexpr DWORD folder = 0x10, file = 0x80;
    struct Case
    {
        const wchar_t* from;
        DWORD fromAttributes;
        const wchar_t* to;
        const wchar_t* relative;
        BOOL ok;
    } cases[] = {
        {L"/opt/snap/", folder, L"/opt/snap/addins/viewer/viewer", L"./addins/viewer/viewer", TRUE},
        {L"/opt/snap", folder, L"/opt/snap/addins/x", L"./addins/x", TRUE},
        {L"/opt/snap/options.xml", file, L"/opt/snap/addins/x", L"./addins/x", TRUE},
        {L"/opt/snap/", folder, L"/opt/other/x", L"../other/x", TRUE},
        {L"/opt/snap/deep/", folder, L"/usr/bin/x", L"../../../usr/bin/x", TRUE},
        {L"/opt/snap/", folder, L"/opt/snap/./addins/../addins/x", L"./addins/x", TRUE},
        {L"/opt/snap/", folder, L"addins/x", L"", FALSE},
        {L"snap", folder, L"/opt/x", L"", FALSE},
    };
    for (const Case& c : cases)
    {
        wchar_t out[MAX_PATH] = L"junk";
        EXPECT_EQ(PathRelativePathToW(out, c.from, c.fromAttributes, c.to, file), c.ok)
            << c.from << " " << c.to;
        EXPECT_EQ(std::wstring(out), c.relative) << c.from << " " << c.to;
    }
}

TEST(Path, EscapedFileNamesKeepOnlyUnreservedBytes)
{
    struct Case
    {
        // Escapes are a percent sign and two hex digits, so ":" (0x3A) becomes "%3A". The zero
        // byte needs the constructor with a length, or the string would end at "a".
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
    // The length of 3 keeps the zero inside the name; a plain literal would be read as "a".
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
