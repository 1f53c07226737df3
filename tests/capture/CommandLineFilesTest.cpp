/*
 * Tests how text and command line arguments become lists of files, on a real folder tree built
 * anew for each fixture test. SetUp makes the tree and enters it, so relative names resolve there,
 * and TearDown goes back before deleting it. Expand and Pieces turn the results into plain strings
 * that can be compared whole. Two tests need no tree: the splitting of quoted text, and the
 * ownership of the object a list entry carries.
 */
#include "capture/CommandLineFiles.h"

#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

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
        // A writable array, because mkdtemp puts the final name in place of the X characters.
        char templ[] = "/tmp/snapfiles.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        mkdir((m_root + "/pics").c_str(), 0755);
        mkdir((m_root + "/pics/sub.png").c_str(), 0755);
        mkdir((m_root + "/My Pictures").c_str(), 0755);
        // The folders have to exist by now: an ofstream creates no folder and would fail without a
        // word.
        for (const char* f : {"/pics/a.png", "/pics/b.PNG", "/pics/c.jpg", "/pics/.hidden.png",
                              "/My Pictures/a.png", "/rel.png", "/pics/say \"cheese\".png", "/pics/\"q\""})
            std::ofstream(m_root + f) << "x";
        // Read before the chdir below, or TearDown would have no way back.
        ASSERT_NE(getcwd(m_savedCwd, sizeof m_savedCwd), nullptr);
        ASSERT_EQ(chdir(m_root.c_str()), 0);
    }
    void TearDown() override
    {
        // Leave the tree first, so that the test process does not stay in a folder that is gone.
        chdir(m_savedCwd);
        std::system(("rm -rf '" + m_root + "'").c_str());
    }
    // Joins without adding a separator, so rel starts with "/"; an empty rel gives the root
    // itself.
    std::wstring P(const char* rel) const { return snap::PathFromNative(m_root + rel); }
    // Returns a set because the order of a folder listing is not fixed. A path listed twice would
    // not show here; result, when given, receives the function's own answer.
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
        // Blanks around a piece are trimmed and those inside it kept, so a.png b.png without
        // quotes is one piece. A quote ends the unquoted text before it. Empty or blank quoted
        // pieces and an unclosed one give nothing.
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
              (std::set<std::wstring>{P("/pics/a.png"), P("/pics/b.PNG"), P("/pics/say \"cheese\".png")}));
    EXPECT_TRUE(result);
    // The five are a.png, b.PNG, c.jpg and the two names with quotes; the hidden file and the
    // folder sub.png do not count.
    EXPECT_EQ(Expand(P("/pics/*.*")).size(), 5u) << "\"*.*\" takes names without a dot too";
    EXPECT_EQ(Expand(P("/pics/?.jpg")), std::set<std::wstring>{P("/pics/c.jpg")});
}

TEST_F(CommandLineFiles, EachArgumentIsOneNameAsGiven)
{
    // Blanks and double quotes are part of the name; relative names are found in the current
    // folder.
    const struct
    {
        const char* argument; // relative to the fixture's root when it starts with "/"
        const char* found;    // nullptr: nothing, and FALSE
    } cases[] = {
        {"/My Pictures/a.png", "/My Pictures/a.png"},
        {"/pics/say \"cheese\".png", "/pics/say \"cheese\".png"},
        {"pics/say \"cheese\".png", "/pics/say \"cheese\".png"},
        {"/pics/\"q\"", "/pics/\"q\""},
        {"rel.png", "/rel.png"},
        {"pics/c.jpg", "/pics/c.jpg"},
        {"/pics/say \"*", "/pics/say \"cheese\".png"},
        // The quoted form of a name is another name.
        {"\"/pics/a.png\"", nullptr},
        {"/pics/a.png /pics/c.jpg", nullptr},
        {" /pics/a.png", nullptr},
        {"/pics/none.png", nullptr},
        // Folders are not walked; hidden files are not taken.
        {"/pics", nullptr},
        {"/pics/.hidden.png", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
    {
        // Only an argument whose first character is "/" gets the root in front. The ones that
        // start with a quote or a blank go in unchanged and are looked up as relative names.
        const std::wstring argument = c.argument[0] == '/' ? P(c.argument) : snap::PathFromNative(c.argument);
        // Starts as the opposite of the expected answer, so a match can only come from the call.
        BOOL result = !c.found;
        const std::set<std::wstring> found = Expand(argument, &result);
        EXPECT_EQ(found, c.found ? std::set<std::wstring>{P(c.found)} : std::set<std::wstring>{})
            << c.argument;
        EXPECT_EQ(result, c.found ? TRUE : FALSE) << c.argument;
    }
}

TEST_F(CommandLineFiles, CollectFilesOfNamedSubfolders)
{
    std::vector<FileListEntry> files;
    // A folder in the quoted list gives its files that match the pattern, and a file in the list
    // gives itself.
    EXPECT_TRUE(CollectFiles(P("").c_str(), L"\"pics\" \"rel.png\"", L"*.png", files));
    std::set<std::wstring> paths;
    for (const auto& f : files)
        paths.insert(f.path.str());
    // sub.png is a folder and is left out; the hidden file is listed (only folders are skipped).
    EXPECT_EQ(paths, (std::set<std::wstring>{P("/pics/a.png"), P("/pics/b.PNG"), P("/pics/.hidden.png"),
                                             P("/pics/say \"cheese\".png"), P("/rel.png")}));
    files.clear();
    // One missing name fails the call and leaves the list empty, although rel.png exists.
    EXPECT_FALSE(CollectFiles(P("").c_str(), L"\"missing\" \"rel.png\"", L"*", files));
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(CollectFiles(P("/rel.png").c_str(), L"", L"*", files));
    EXPECT_FALSE(CollectFiles(P("/nothing").c_str(), L"", L"*", files));
    // The entry is from the call before: files are appended, and a call that fails keeps what the
    // list held.
    EXPECT_EQ(files.size(), 1u);
}

TEST(FileListEntry, CopiesCloneAndDestructionReleases)
{
    // Counts its live instances: the constructor, which Clone uses too, adds one and Release takes
    // one away.
    struct Counted : IFileListObject
    {
        explicit Counted(int* counter) : live(counter) { ++*live; }
        IFileListObject* Clone() const override { return new Counted(live); }
        void Release() override
        {
            // The count goes down first, since the pointer to it is a member and is gone after the
            // delete.
            --*live;
            delete this;
        }
        int* live;
    };
    int live = 0;
    {
        FileListEntry a(CString(L"/x"));
        a.object = new Counted(&live);
        // The copies made for the initializer list are released again, which leaves a and the two
        // elements: 3.
        std::vector<FileListEntry> list{a, a};
        EXPECT_EQ(live, 3);
        // A move hands the object over without a clone, so list[0] is left with none. Clearing the
        // list then releases only the object of list[1], and 3 becomes 2.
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
    // The fraction has seven digits in units of 100 nanoseconds, so 1234567 here is the 123456700
    // nanoseconds set below.
    const ULONGLONG expected = snap::kFileTimeUnixEpoch + ULONGLONG(seconds) * 10000000ULL + 1234567;
    // The first entry is the access time, left as it is; the second is the write time under test.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 123456700}};
    for (const char* name : {"/pics/a.png", "/pics/sub.png"})
    {
        ASSERT_EQ(utimensat(AT_FDCWD, (m_root + name).c_str(), times, 0), 0) << name;
        EXPECT_EQ(GetFileLastWriteTime(P(name).c_str()), expected) << name;
    }
    // Zero stands for no time, both for a missing file and for a null path.
    EXPECT_EQ(GetFileLastWriteTime(P("/pics/none.png").c_str()), 0u);
    EXPECT_EQ(GetFileLastWriteTime(nullptr), 0u);
}
