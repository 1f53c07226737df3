/*
 * Checks where the folder functions point for a given environment, using a throwaway HOME. The
 * fixture saves and clears the variables they depend on, and each test then sets variables or
 * creates files and asks again. Answers must follow the environment at the time of the call, since
 * tests change it between calls. The later tests cover the private temp and runtime folders, where
 * permissions and symbolic links decide the result.
 */
#include "platform/win32/headless/KnownFolders.h"
#include <optional>

#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Path.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace snap;

namespace
{
// A scratch folder below the test's own HOME, with the environment restored afterwards.
class KnownFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array.
        char templ[] = "/tmp/snapfolders.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                 "SNAPCREST_PROGRAM_DIR", "SNAPCREST_COMMON_APPDATA", "SNAPCREST_COLOR_DIR"})
        {
            const char* v = std::getenv(name);
            // The optional keeps an unset variable apart from one set to an empty string, so
            // TearDown can unset the former. Saving must come before the changes below.
            m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", (m_root + "/home").c_str(), 1);
        mkdir((m_root + "/home").c_str(), 0755);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CACHE_HOME");
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("SNAPCREST_PROGRAM_DIR");
        unsetenv("SNAPCREST_COMMON_APPDATA");
        unsetenv("SNAPCREST_COLOR_DIR");
    }
    void TearDown() override
    {
        for (auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
        std::system(("rm -rf '" + m_root + "'").c_str());
    }
    std::wstring W(const std::string& s) { return PathFromNative(s); }

    std::string m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The permission bits of the path itself, as lstat does not follow a link; 0 when the path cannot
// be examined.
mode_t ModeOf(const std::wstring& path)
{
    struct stat st;
    return lstat(NativePath(path).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}
} // namespace

TEST_F(KnownFolders, FollowTheXdgVariablesAndHomeDefaults)
{
    EXPECT_EQ(GetUserAppDataFolder(), W(m_root + "/home/.config"));
    EXPECT_EQ(GetDocumentsFolder(), W(m_root + "/home/Documents"));
    EXPECT_EQ(GetPicturesFolder(), W(m_root + "/home/Pictures"));
    setenv("XDG_CONFIG_HOME", (m_root + "/cfg/").c_str(), 1);
    // The trailing slash of the variable is dropped from the answer.
    EXPECT_EQ(GetUserAppDataFolder(), W(m_root + "/cfg"));
    // A relative value is not a valid XDG folder and is ignored.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(GetUserAppDataFolder(), W(m_root + "/home/.config"));
    setenv("SNAPCREST_PROGRAM_DIR", (m_root + "/prog").c_str(), 1);
    EXPECT_EQ(GetProgramFolder(), W(m_root + "/prog"));
}

TEST_F(KnownFolders, SharedDataAndColourFoldersHaveTheirSeams)
{
    wchar_t path[MAX_PATH];
    EXPECT_EQ(GetCommonAppDataFolder(), L"/usr/share");
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE));
    EXPECT_STREQ(path, L"/usr/share");
    setenv("SNAPCREST_COMMON_APPDATA", (m_root + "/shared/").c_str(), 1);
    EXPECT_EQ(GetCommonAppDataFolder(), W(m_root + "/shared"));
    // The test never creates the shared folder. GetCommonAppDataFolder names it all the same,
    // while this call, with creation off, requires it to exist.
    EXPECT_FALSE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_COMMON_APPDATA, FALSE)) << "not there";

    wchar_t colour[64];
    DWORD size = sizeof colour;
    ASSERT_TRUE(GetColorDirectoryW(nullptr, colour, &size));
    EXPECT_STREQ(colour, L"/usr/share/color/icc");
    // The size is in bytes and counts the terminator: 20 characters and one more.
    EXPECT_EQ(size, 21 * sizeof(wchar_t));
    setenv("SNAPCREST_COLOR_DIR", (m_root + "/icc/").c_str(), 1);
    // The call before overwrote size with the length it used, so the full capacity is set again.
    size = sizeof colour;
    ASSERT_TRUE(GetColorDirectoryW(nullptr, colour, &size));
    EXPECT_EQ(std::wstring(colour), W(m_root + "/icc"));
    size = 8;
    EXPECT_FALSE(GetColorDirectoryW(nullptr, colour, &size));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // On failure size holds what is needed: the root, 4 characters for "/icc" and the terminator.
    EXPECT_EQ(size, (m_root.size() + 5) * sizeof(wchar_t));
}

TEST_F(KnownFolders, UserDirsFileNamesDocumentsAndPictures)
{
    mkdir((m_root + "/home/.config").c_str(), 0700);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first lookup. One entry starts with $HOME, which must be expanded; the other is absolute and
    // taken as it stands.
    std::ofstream(m_root + "/home/.config/user-dirs.dirs") << "# comment\n"
                                                           << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                           << "XDG_PICTURES_DIR=\"/srv/bilder\"\n";
    EXPECT_EQ(GetDocumentsFolder(), W(m_root + "/home/Dokumente"));
    EXPECT_EQ(GetPicturesFolder(), L"/srv/bilder");
    // A desktop that is not there is the home folder, as xdg-user-dir answers, so the shell's
    // desktop is always there; a desktop that is there is itself.
    EXPECT_EQ(GetDesktopFolder(), W(m_root + "/home"));
    wchar_t path[MAX_PATH];
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, path, CSIDL_DESKTOP, FALSE));
    EXPECT_EQ(std::wstring(path), W(m_root + "/home"));
    mkdir((m_root + "/home/Desktop").c_str(), 0755);
    EXPECT_EQ(GetDesktopFolder(), W(m_root + "/home/Desktop"));
}

TEST_F(KnownFolders, PrivateTempFolderIsMadePrivateAndChecked)
{
    // Only HOME itself exists at this point, so the call has to create .cache and the levels below
    // it.
    const std::wstring temp = GetPrivateTempFolder();
    EXPECT_EQ(temp, W(m_root + "/home/.cache/snapcrest/temp"));
    EXPECT_EQ(ModeOf(temp), 0700u);

    // Opened-up permissions are taken back.
    chmod(NativePath(temp).c_str(), 0777);
    EXPECT_EQ(GetPrivateTempFolder(), temp);
    EXPECT_EQ(ModeOf(temp), 0700u);

    wchar_t buf[512];
    const DWORD n = GetTempPathW(512, buf);
    // The returned length leaves out the terminator, and the path ends in a slash.
    EXPECT_EQ(std::wstring(buf, n), temp + L"/");
    // Three characters are too few, so the result is the size required: the path, its slash and
    // the terminator.
    EXPECT_EQ(GetTempPathW(3, buf), temp.size() + 2);
}

TEST_F(KnownFolders, PrivateTempFolderRefusesASymbolicLink)
{
    const std::string elsewhere = m_root + "/elsewhere";
    // The link's target is a private folder of mode 0700, so the link itself is the only ground
    // for refusal.
    mkdir(elsewhere.c_str(), 0700);
    mkdir((m_root + "/home/.cache").c_str(), 0700);
    mkdir((m_root + "/home/.cache/snapcrest").c_str(), 0700);
    ASSERT_EQ(symlink(elsewhere.c_str(), (m_root + "/home/.cache/snapcrest/temp").c_str()), 0);
    EXPECT_EQ(GetPrivateTempFolder(), L"");
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    wchar_t buf[512];
    // The refusal carries through: without a temp folder the length is 0.
    EXPECT_EQ(GetTempPathW(512, buf), 0u);
}

TEST_F(KnownFolders, RuntimeFolderFallsBackWhenXdgRuntimeIsNotPrivate)
{
    const std::string runtime = m_root + "/run";
    mkdir(runtime.c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Mode 0755 lets other users read the folder, so it is passed over for one below the cache.
    // The same folder is accepted once its mode is 0700.
    EXPECT_EQ(GetRuntimeFolder(), W(m_root + "/home/.cache/snapcrest/runtime"));
    chmod(runtime.c_str(), 0700);
    EXPECT_EQ(GetRuntimeFolder(), W(runtime));
}
