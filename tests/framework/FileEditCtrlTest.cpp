// The file-path field's rules without its window: the modes its flags make, the file list
// read from a text, the text of dropped or chosen files, and the automatic button width.
#include "framework/FileEditCtrl.h"
#include "framework/InternationalControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace
{
// Loads the text through FillBuffers and walks the resulting list. GetNextPath moves the position
// on by itself, and a null position ends the loop, so a text without entries yields an empty
// vector.
std::vector<std::wstring> Paths(CFileEditCtrl& field, const wchar_t* text)
{
    field.FillBuffers(text);
    std::vector<std::wstring> paths;
    for (FECPosition at = field.GetStartPosition(); at;)
        paths.push_back(field.GetNextPath(at).str());
    return paths;
}
} // namespace

// The cases show that exactly one of 0x1, 0x4 and 0x1000 has to be set. 0x5, 0x1001 and 0x1004
// combine two of them, 0x0 and 0x2 have none, and all five are refused. 0x1082 is 0x1000 with
// further bits and passes.
TEST(FileEditFlags, ModesAreRefusedOrMade)
{
    const struct
    {
        DWORD flags;
        bool accepted;
        bool folder;
        bool open;
    } cases[] = {
        {0x5, false, false, false},   {0x1001, false, false, false}, {0x1004, false, false, false},
        {0x0, false, false, false},   {0x2, false, false, false},    {0x4, true, true, false},
        {0x624, true, true, false},   {0x1, true, false, true},      {0x3, true, false, true},
        {0x1000, true, false, false}, {0x1082, true, false, false},
    };
    for (const auto& c : cases)
    {
        // A new field for each case, already in the 0x1 mode, so that a refusal can be told from a
        // field that never had a mode.
        CFileEditCtrl field;
        ASSERT_TRUE(field.SetFlags(0x1));
        EXPECT_EQ(field.SetFlags(c.flags), c.accepted) << std::hex << c.flags;
        if (!c.accepted)
        {
            EXPECT_EQ(field.GetFlags(), 0x1u) << "a refusal changes nothing: " << std::hex << c.flags;
            EXPECT_NE(field.GetFileDialog(), nullptr);
            continue;
        }
        EXPECT_EQ(field.GetFlags(), c.flags);
        EXPECT_EQ(field.GetBrowseInfo() != nullptr, c.folder) << std::hex << c.flags;
        EXPECT_EQ(field.GetFileDialog() == nullptr, c.folder) << std::hex << c.flags;
        // The two modes exclude each other: a folder field has browse settings and no file dialog,
        // a file field the reverse. The pointer used in each branch is therefore the one that
        // exists.
        if (c.folder)
        {
            EXPECT_EQ(field.GetBrowseInfo()->ulFlags, BIF_RETURNONLYFSDIRS) << "the default settings";
            EXPECT_NE(field.GetBrowseInfo()->lpfn, nullptr);
        }
        else
        {
            EXPECT_EQ(field.GetFileDialog()->IsOpenDialog() != FALSE, c.open);
            const DWORD options = field.GetFileDialog()->m_ofn.Flags;
            EXPECT_EQ((options & OFN_ALLOWMULTISELECT) != 0, (c.flags & FEC_MULTIPLE) != 0);
            // Just one of these two options is set per dialog: an open dialog insists on an
            // existing file, the other kind asks before overwriting.
            EXPECT_EQ((options & OFN_FILEMUSTEXIST) != 0, c.open);
            EXPECT_EQ((options & OFN_OVERWRITEPROMPT) != 0, !c.open);
        }
    }
}

// The change goes straight into the dialog's m_ofn, past SetFlags. GetFlags has to work its answer
// out from the dialog's current options, not just repeat the value last set.
TEST(FileEditFlags, TheFileDialogsSettingsAreReadBack)
{
    CFileEditCtrl field;
    ASSERT_TRUE(field.SetFlags(FEC_FILEOPEN));
    field.GetFileDialog()->m_ofn.Flags |= OFN_ALLOWMULTISELECT | OFN_NODEREFERENCELINKS;
    EXPECT_EQ(field.GetFlags(), FEC_FILEOPEN | FEC_MULTIPLE | FEC_NODEREFERENCELINKS);
}

TEST(FileEditList, EntriesOfTheText)
{
    const struct
    {
        DWORD flags;
        const wchar_t* text;
        std::vector<std::wstring> paths;
    } cases[] = {
        // Folders: a trailing "/" with 0x8, none without it, the root stays the root.
        {0x4 | 0x8, L"/data", {L"/data/"}},
        {0x4 | 0x8, L"/data/", {L"/data/"}},
        {0x4, L"/data/", {L"/data"}},
        {0x4, L"/data//", {L"/data"}},
        {0x4, L"/", {L"/"}},
        {0x4 | 0x8, L"/", {L"/"}},
        {0x4, L"/a; /b", {L"/a"}},
        // Files: the first one's folder completes the others; blanks and empty parts go.
        {0x3, L"/pics/a.png; b.png; /other/c.png", {L"/pics/a.png", L"/pics/b.png", L"/other/c.png"}},
        {0x3, L" ; ;/pics/a.png ;  sub/b.png  ", {L"/pics/a.png", L"/pics/sub/b.png"}},
        {0x1, L"/pics/a.png; b.png", {L"/pics/a.png"}},
        {0x3, L"a.png; b.png", {L"a.png", L"b.png"}},
        {0x3, L"", {}},
        {0x4, L"   ", {}},
    };
    for (const auto& c : cases)
    {
        // A field of its own per case, so no entries or flags carry over from the case before.
        CFileEditCtrl field;
        ASSERT_TRUE(field.SetFlags(c.flags));
        EXPECT_EQ(Paths(field, c.text), c.paths) << CString(c.text).str();
    }
}

// Uses real files, since the matches come from the disk: x1.png and x2.png match the pattern,
// y.png does not, and x3.png matches by name but is a directory.
TEST(FileEditList, WildcardsStandForTheFilesTheyMatch)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp ? tmp : "/tmp") + "/fileedit.XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's writable buffer, and
    // templ holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    const fs::path root = templ;
    for (const char* name : {"x1.png", "x2.png", "y.png"})
        std::ofstream(root / name) << "x";
    fs::create_directories(root / "x3.png");
    const std::wstring folder = root.wstring();
    const std::wstring pattern = folder + L"/x*.png";

    CFileEditCtrl several;
    ASSERT_TRUE(several.SetFlags(FEC_FILEOPEN | FEC_MULTIPLE | FEC_WILDCARDS));
    // y.png has no folder of its own and takes that of the entry before it, even though that entry
    // is a pattern.
    std::vector<std::wstring> paths = Paths(several, (pattern + L"; y.png").c_str());
    // Directory order is not defined, so the result is sorted before it is compared.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths,
              (std::vector<std::wstring>{folder + L"/x1.png", folder + L"/x2.png", folder + L"/y.png"}))
        << "folders that match are skipped";

    CFileEditCtrl one;
    ASSERT_TRUE(one.SetFlags(FEC_FILEOPEN | FEC_WILDCARDS));
    paths = Paths(one, pattern.c_str());
    ASSERT_EQ(paths.size(), 1u);
    // A field for a single file keeps one match. Which of the two it is depends on the directory
    // order, so either is accepted.
    EXPECT_TRUE(paths[0] == folder + L"/x1.png" || paths[0] == folder + L"/x2.png");

    CFileEditCtrl plain;
    ASSERT_TRUE(plain.SetFlags(FEC_FILEOPEN | FEC_MULTIPLE));
    EXPECT_EQ(Paths(plain, pattern.c_str()), (std::vector<std::wstring>{pattern})) << "without 0x80 a name";
    fs::remove_all(root);
}

// The reverse of reading a list: a file in the same folder as the first one is written by its name
// alone. /d/sub/b.png keeps its full path, because its folder is /d/sub and not /d itself; for
// files in the root the shared folder is "/".
TEST(FileEditText, DroppedOrChosenFiles)
{
    const struct
    {
        std::vector<CString> files;
        wchar_t separator;
        const wchar_t* text;
    } cases[] = {
        {{L"/d/a.png", L"/d/b.png", L"/d/c.png"}, L';', L"/d/a.png; b.png; c.png"},
        {{L"/d/a.png", L"/e/b.png"}, L';', L"/d/a.png; /e/b.png"},
        {{L"/d/a.png", L"/d/sub/b.png"}, L',', L"/d/a.png, /d/sub/b.png"},
        {{L"/a.png", L"/b.png"}, L';', L"/a.png; b.png"},
        {{L"/d/a.png"}, L';', L"/d/a.png"},
        {{}, L';', L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFileEditCtrl::FilesText(c.files, c.separator).str(), c.text);
    // Without a translation of ";" the separator is ";".
    EXPECT_EQ(CFileEditCtrl().Separator(), L';');
}

// The width is rounded down: 21 * 4 / 5 is 16.8 and gives 16. SetButtonWidth returns the previous
// setting, which is -1 in a new field, and GetButtonWidth returns the 50 just set.
TEST(FileEditButton, AutomaticWidthIsFourFifthsOfTheHeight)
{
    EXPECT_EQ(CFileEditCtrl::AutomaticButtonWidth(25), 20);
    EXPECT_EQ(CFileEditCtrl::AutomaticButtonWidth(21), 16);
    CFileEditCtrl field;
    EXPECT_EQ(field.SetButtonWidth(50), -1);
    EXPECT_EQ(field.GetButtonWidth(), 50);
    EXPECT_EQ(field.SetButtonWidth(-1), 50);
}

// Checks the element's dialog template values. In Win32, 0x0081 is the edit control's class atom
// and 0x50000000 is a visible child window.
TEST(FileEditPath, ThePathElementIsAFlatFolderField)
{
    const CInternationalPath path(0, 0, L"target", L"/data", 70);
    EXPECT_EQ(path.GetClassAtom(), 0x0081);
    EXPECT_EQ(path.GetStyle(), 0x50000000u | 0x00800080u);
    EXPECT_EQ(path.GetText(), L"/data");
    // The same value is among the accepted folder modes above. It contains 0x4 but not 0x8, so
    // paths read with it lose a trailing "/".
    EXPECT_EQ(CInternationalPath::kFlags, 0x624u);
}
