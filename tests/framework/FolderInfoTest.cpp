/*
 * Checks the functions that find and probe folders against a throwaway root folder. Called to
 * check, they answer "ok" or "failed"; called for a folder, they answer its path with a trailing
 * "/". The fixture points HOME and the user registry into that root and drops cached state before
 * and after each test. Tests build up folders, settings or registry values step by step, so the
 * order of their lines is part of what they check.
 */
#include "TestPaths.h"
#include "tests/framework/OptionsFolders.h"
#include "tests/framework/TestApp.h"
#include "tests/support/ChildProcess.h"

#include "framework/FolderInfo.h"
#include "framework/Registry.h"

#include "platform/win32/headless/Path.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
// Gives each test its own home folder and user registry file. The base class's SetUp runs first
// and its TearDown last, since m_root is inherited from it and used in between.
class FolderInfoTest : public OptionsFolders
{
protected:
    void SetUp() override
    {
        OptionsFolders::SetUp();
        setenv("SNAPCREST_USER_REGISTRY", (m_root / "user.reg").c_str(), 1);
        const char* home = std::getenv("HOME");
        // Copied into a string before HOME is changed, because setenv may invalidate the pointer
        // getenv returned.
        m_home = home ? home : "";
        setenv("HOME", m_root.c_str(), 1);
        snap::ResetRegistryForTesting();
        // The retargeted folder is read once per process, so without this reset a value found by
        // one test would still be answered in the next.
        snap::ResetRetargetedDataFolderForTesting();
    }
    void TearDown() override
    {
        snap::ResetRegistryForTesting();
        snap::ResetRetargetedDataFolderForTesting();
        setenv("HOME", m_home.c_str(), 1);
        OptionsFolders::TearDown();
    }
    std::string m_home;
    static CString Slash(const fs::path& p) { return CString(snap::PathWithTrailingSlash(p.wstring())); }
};
} // namespace

// The user's file has a name that starts like the probe's, so a probe that overwrote or deleted it
// would show.
TEST_F(FolderInfoTest, WritingTestNeverTouchesTheUsersFiles)
{
    const fs::path own = m_root / "testfile.tst";
    Write(own, "the user's own file");
    EXPECT_EQ(IsFolderWritable(Slash(m_root)), L"ok");
    EXPECT_EQ(Read(own), "the user's own file");
    // Counts names starting with "testfile". One is the user's own file; a second would be a probe
    // left behind.
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(m_root))
        entries += e.path().filename().string().rfind("testfile", 0) == 0;
    EXPECT_EQ(entries, 1u) << "the probe is gone again";

    fs::create_directories(m_root / "readonly");
    chmod((m_root / "readonly").c_str(), 0500);
    // Root may write whatever the permission bits say, so the read-only folder proves nothing when
    // the tests run as root.
    if (geteuid() != 0)
    {
        EXPECT_EQ(IsFolderWritable(Slash(m_root / "readonly")), L"failed");
    }
    chmod((m_root / "readonly").c_str(), 0700);
    EXPECT_EQ(IsFolderWritable(Slash(m_root / "missing")), L"failed");
    EXPECT_EQ(IsFolderWritable(L""), L"failed");
}

// A path that does not exist yet counts as available, and so does a folder. Of the paths that are
// not empty, just the file locked by another process is refused.
TEST_F(FolderInfoTest, PathAvailability)
{
    const fs::path file = m_root / "image.png";
    Write(file, "png");
    EXPECT_TRUE(IsPathAvailable((m_root / "not-yet.png").wstring().c_str()));
    EXPECT_TRUE(IsPathAvailable(m_root.wstring().c_str()));
    EXPECT_TRUE(IsPathAvailable(file.wstring().c_str()));
    {
        snaptest::ChildProcess holder({SNAP_PLATFORM_HELPER, "flock", file.string()});
        // Waiting for this line makes sure the lock is held before it is tested. The holder is
        // destroyed at the end of the block, and the file has to be available again after that.
        ASSERT_EQ(holder.ReadLine(), "locked");
        EXPECT_FALSE(IsPathAvailable(file.wstring().c_str())) << "another program holds it";
    }
    EXPECT_TRUE(IsPathAvailable(file.wstring().c_str()));
    EXPECT_FALSE(IsPathAvailable(L""));
}

// The folders appear one at a time, so each fallback is seen before a better folder replaces it:
// home, then Desktop, then Documents. Creating them all at the start would hide the first two.
TEST_F(FolderInfoTest, UserFolders)
{
    // Without documents and desktop folders the home folder, as xdg-user-dir answers: the
    // support report names no missing folder.
    EXPECT_EQ(GetMyDocumentsFolder(nullptr, false), Slash(m_root)) << "no documents and no desktop folder";
    EXPECT_EQ(GetMyPicturesFolder(nullptr, true), L"ok");
    fs::create_directories(m_root / "Desktop");
    EXPECT_EQ(GetMyDocumentsFolder(nullptr, false), Slash(m_root / "Desktop")) << "the desktop stands in";
    fs::create_directories(m_root / "Documents");
    fs::create_directories(m_root / "Pictures/Shots");
    EXPECT_EQ(GetMyDocumentsFolder(nullptr, false), Slash(m_root / "Documents"));
    EXPECT_EQ(GetMyDocumentsFolder(nullptr, true), L"ok");
    EXPECT_EQ(GetMyPicturesFolder(nullptr, false), Slash(m_root / "Pictures"));
    EXPECT_EQ(GetMyPicturesFolder(L"Shots", false), Slash(m_root / "Pictures/Shots"));

    // The entry in user-dirs.dirs wins although Pictures still exists. $HOME in it stands for
    // m_root here, and the change is seen at once within the same process.
    Write(m_config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    fs::create_directories(m_root / "Bilder");
    EXPECT_EQ(GetMyPicturesFolder(nullptr, false), Slash(m_root / "Bilder"));

    const CString temp = GetTempFolder(false);
    EXPECT_EQ(temp.Right(1), L"/");
    EXPECT_TRUE(fs::is_directory(temp.str()));
    EXPECT_EQ(GetTempFolder(true), L"ok");
}

TEST_F(FolderInfoTest, AppDataFolderAndItsRetargeting)
{
    // Without an application object the folder lies under the configuration folder. These calls
    // must not fix the answer for good, as the registry value written further down still has to
    // take effect.
    EXPECT_EQ(GetAppDataFolder(L"VarnelDocuments/Snapcrest", false),
              Slash(m_config / "VarnelDocuments/Snapcrest"));
    EXPECT_EQ(GetAppDataFolder(L"VarnelDocuments", true), L"ok");
    EXPECT_EQ(GetRetargetedDataFolder(L"x"), L"") << "no application object";

    // From here on an application object exists, which the retargeting needs before it looks at
    // the registry value.
    CTestApp app;
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.CreateKey(L"Software\\VarnelDocuments\\LWAppHelper"));
        ASSERT_TRUE(reg.SetStringValue(L"RetargetedAppData", (m_root / "shared").wstring().c_str()));
    }
    fs::create_directories(m_root / "shared");
    EXPECT_EQ(GetAppDataFolder(L"VarnelDocuments", false), Slash(m_root / "shared/VarnelDocuments"));
    // The subfolder is appended to the retargeted folder and the result ends in "/", though the
    // test never creates a/b.
    EXPECT_EQ(GetRetargetedDataFolder(L"a/b"), Slash(m_root / "shared/a/b"));

    // Read once: a later change of the value is seen only by the next process.
    {
        CRegistry reg;
        reg.m_hRoot = HKEY_CURRENT_USER;
        ASSERT_TRUE(reg.Open(L"Software\\VarnelDocuments\\LWAppHelper", KEY_ALL_ACCESS));
        ASSERT_TRUE(reg.DeleteValue(L"RetargetedAppData"));
    }
    EXPECT_EQ(GetAppDataFolder(L"VarnelDocuments", false), Slash(m_root / "shared/VarnelDocuments"));
}

// No short names are expanded: a name with ~1 comes back unchanged even if nothing exists there,
// and blanks and a trailing "/" are kept.
TEST_F(FolderInfoTest, LongPathsAreThePathsThemselves)
{
    EXPECT_EQ(GetLongPath(L"/home/user/My Pictures/"), L"/home/user/My Pictures/");
    EXPECT_EQ(GetLongPath(L"/no/such/PROGRA~1"), L"/no/such/PROGRA~1");
}
