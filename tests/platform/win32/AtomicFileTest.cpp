#include "platform/win32/AtomicFile.h"

#include "platform/win32/Path.h"

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace snap;

namespace
{
class AtomicFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapatomic.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::wstring Target() const { return PathFromNative(m_dir + "/options.xml"); }
    static std::string Read(const std::wstring& path)
    {
        std::ifstream in(NativePath(path), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    int EntryCount() const
    {
        int n = 0;
        DIR* d = opendir(m_dir.c_str());
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }

    std::string m_dir;
};
} // namespace

TEST_F(AtomicFile, ReplacesContentAndKeepsPermissions)
{
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("old")));
    chmod(NativePath(Target()).c_str(), 0640);
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("new content")));
    EXPECT_EQ(Read(Target()), "new content");
    struct stat st;
    stat(NativePath(Target()).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(AtomicFile, AbandonedWriteLeavesTheOldFile)
{
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("old")));
    {
        CAtomicFile file;
        ASSERT_TRUE(file.Open(Target()));
        ASSERT_TRUE(file.Write("half", 4));
        EXPECT_EQ(EntryCount(), 2);
    } // no Commit: as if the program stopped mid-write
    EXPECT_EQ(Read(Target()), "old");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(AtomicFile, FailedRenameIsReportedAndCleanedUp)
{
    // A folder where the file should be: the rename fails, nothing else changes.
    mkdir(NativePath(Target()).c_str(), 0700);
    EXPECT_FALSE(ReplaceFileContent(Target(), std::string_view("data")));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(IsDirectory(Target()));
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(AtomicFile, MissingFolderFailsAtOpen)
{
    EXPECT_FALSE(ReplaceFileContent(PathFromNative(m_dir + "/no/such/file"), std::string_view("x")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(AtomicFile, WriteErrorMidwayKeepsOldFile)
{
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("old")));
    // A file-size limit makes the write fail part way, as a full disk would.
    const pid_t child = fork();
    if (child == 0)
    {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(1000, 'x');
        CAtomicFile file;
        const bool ok = file.Open(Target()) && file.Write(big.data(), big.size()) && file.Commit();
        _exit(!ok && file.error() == ERROR_DISK_FULL ? 0 : (ok ? 1 : 2));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "write past the size limit reported success";
    EXPECT_EQ(Read(Target()), "old");
    EXPECT_EQ(EntryCount(), 1);
}
