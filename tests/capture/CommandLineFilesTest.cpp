#include "capture/CommandLineFiles.h"

#include "platform/win32/Path.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A fixture folder: pics/{a.png, b.PNG, c.jpg, .hidden.png, sub.png/ (a folder)},
// "My Pictures"/a.png, and the current folder set to its root.
class CommandLineFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapfiles.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        mkdir((m_root + "/pics").c_str(), 0755);
        mkdir((m_root + "/pics/sub.png").c_str(), 0755);
        mkdir((m_root + "/My Pictures").c_str(), 0755);
        for (const char* f : {"/pics/a.png", "/pics/b.PNG", "/pics/c.jpg", "/pics/.hidden.png",
                              "/My Pictures/a.png", "/rel.png"})
            std::ofstream(m_root + f) << "x";
        ASSERT_NE(getcwd(m_savedCwd, sizeof m_savedCwd), nullptr);
        ASSERT_EQ(chdir(m_root.c_str()), 0);
    }
    void TearDown() override
    {
        chdir(m_savedCwd);
        std::system(("rm -rf '" + m_root + "'").c_str());
    }
    std::wstring P(const char* rel) const { return snap::PathFromNative(m_root + rel); }
    std::set<std::wstring> Expand(const std::wstring& text, BOOL* result = nullptr)
    {
        std::vector<FileListEntry> files;
        const BOOL r = ExpandCommandLineFiles(text.c_str(), files);
        if (result)
            *result = r;
        std::set<std::wstring> paths;
        for (const auto& f : files)
            paths.insert(f.path.str());
        return paths;
    }

    std::string m_root;
    char m_savedCwd[4096];
};

std::vector<std::wstring> Pieces(const wchar_t* text)
{
    std::vector<std::wstring> out;
    SplitQuotedPieces(text,
                      [&](const CString& p)
                      {
                          out.push_back(p.str());
                          return TRUE;
                      });
    return out;
}
} // namespace

TEST(SplitQuotedPieces, QuotesMakePiecesAndBlanksStayInside)
{
    struct Case
    {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"", {}},
        {L"   ", {}},
        {L"a.png", {L"a.png"}},
        {L"a.png b.png", {L"a.png b.png"}},
        {L"\"/My Pictures/a.png\"", {L"/My Pictures/a.png"}},
        {L"\"/a.png\"\"/b.png\"", {L"/a.png", L"/b.png"}},
        {L" \"/a.png\"  \"/b.png\" ", {L"/a.png", L"/b.png"}},
        {L"x.png \"/b.png\"", {L"x.png", L"/b.png"}},
        {L"\"/a.png\" \"/unclosed", {L"/a.png"}},
        {L"\"\" \"  \" c", {L"c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pieces(c.text), c.pieces) << c.text;
}

TEST_F(CommandLineFiles, WildcardAddsVisibleFilesWithoutCase)
{
    BOOL result = FALSE;
    EXPECT_EQ(Expand(P("/pics/*.png"), &result),
              (std::set<std::wstring>{P("/pics/a.png"), P("/pics/b.PNG")}));
    EXPECT_TRUE(result);
    EXPECT_EQ(Expand(P("/pics/*.*")).size(), 3u);
    EXPECT_EQ(Expand(P("/pics/?.jpg")), std::set<std::wstring>{P("/pics/c.jpg")});
}

TEST_F(CommandLineFiles, QuotedAndRelativeNames)
{
    EXPECT_EQ(Expand(L"\"" + P("/My Pictures/a.png") + L"\""),
              std::set<std::wstring>{P("/My Pictures/a.png")});
    EXPECT_EQ(Expand(L"rel.png"), std::set<std::wstring>{P("/rel.png")});
    EXPECT_EQ(Expand(L"pics/c.jpg"), std::set<std::wstring>{P("/pics/c.jpg")});
    EXPECT_EQ(Expand(L"\"" + P("/pics/a.png") + L"\"\"" + P("/pics/c.jpg") + L"\""),
              (std::set<std::wstring>{P("/pics/a.png"), P("/pics/c.jpg")}));
    // Unquoted names with a blank between them are one name that does not exist.
    EXPECT_TRUE(Expand(P("/pics/a.png") + L" " + P("/pics/c.jpg")).empty());
}

TEST_F(CommandLineFiles, WhatIsSkippedOrStops)
{
    BOOL result = TRUE;
    // Folders are not walked; hidden files are not taken.
    EXPECT_TRUE(Expand(P("/pics"), &result).empty());
    EXPECT_FALSE(result);
    EXPECT_TRUE(Expand(P("/pics/.hidden.png")).empty());
    // An unclosed quote adds nothing for the quoted part.
    EXPECT_TRUE(Expand(L"\"" + P("/pics/a.png")).empty());
    // A name that matches nothing stops the names after it.
    EXPECT_EQ(Expand(L"\"" + P("/pics/a.png") + L"\" \"" + P("/pics/none.png") + L"\" \"" + P("/pics/c.jpg") +
                         L"\"",
                     &result),
              std::set<std::wstring>{P("/pics/a.png")});
    EXPECT_FALSE(result);
}

TEST_F(CommandLineFiles, CollectFilesOfNamedSubfolders)
{
    std::vector<FileListEntry> files;
    EXPECT_TRUE(CollectFiles(P("").c_str(), L"\"pics\" \"rel.png\"", L"*.png", files));
    std::set<std::wstring> paths;
    for (const auto& f : files)
        paths.insert(f.path.str());
    // sub.png is a folder and is left out; the hidden file is listed (only folders are skipped).
    EXPECT_EQ(paths, (std::set<std::wstring>{P("/pics/a.png"), P("/pics/b.PNG"), P("/pics/.hidden.png"),
                                             P("/rel.png")}));
    files.clear();
    EXPECT_FALSE(CollectFiles(P("").c_str(), L"\"missing\" \"rel.png\"", L"*", files));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(CollectFiles(P("/rel.png").c_str(), L"", L"*", files));
    EXPECT_FALSE(CollectFiles(P("/nothing").c_str(), L"", L"*", files));
    EXPECT_EQ(files.size(), 1u);
}

TEST(FileListEntry, CopiesCloneAndDestructionReleases)
{
    struct Counted : IFileListObject
    {
        explicit Counted(int* counter) : live(counter) { ++*live; }
        IFileListObject* Clone() const override { return new Counted(live); }
        void Release() override
        {
            --*live;
            delete this;
        }
        int* live;
    };
    int live = 0;
    {
        FileListEntry a(CString(L"/x"));
        a.object = new Counted(&live);
        std::vector<FileListEntry> list{a, a};
        EXPECT_EQ(live, 3);
        FileListEntry moved(std::move(list[0]));
        EXPECT_EQ(live, 3);
        list.clear();
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

TEST_F(CommandLineFiles, LastWriteTimeIsTheFilesOwnAndZeroWhenMissing)
{
    // 2021-03-04 05:06:07.1234567 UTC, in 100-nanosecond units since 1601.
    const int64_t seconds = snap::DaysFromCivil(2021, 3, 4) * 86400 + 5 * 3600 + 6 * 60 + 7;
    const ULONGLONG expected = snap::kFileTimeUnixEpoch + ULONGLONG(seconds) * 10000000ULL + 1234567;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 123456700}};
    for (const char* name : {"/pics/a.png", "/pics/sub.png"})
    {
        ASSERT_EQ(utimensat(AT_FDCWD, (m_root + name).c_str(), times, 0), 0) << name;
        EXPECT_EQ(GetFileLastWriteTime(P(name).c_str()), expected) << name;
    }
    EXPECT_EQ(GetFileLastWriteTime(P("/pics/none.png").c_str()), 0u);
    EXPECT_EQ(GetFileLastWriteTime(nullptr), 0u);
}
