/*
 * Checks the file and folder helpers against real files below the temporary folders that the
 * OptionsFolders base provides. One test covers existence and the comparison of modification
 * times, the other the creation of folders and the paths built from them. Failure is reported
 * through plain results here: false, 0 or an empty string.
 */
#include "tests/framework/OptionsFolders.h"

#include "framework/AppFolders.h"
#include "framework/FolderInfo.h"
#include "framework/SystemInfo.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
class SystemInfoTest : public OptionsFolders
{
};

TEST_F(SystemInfoTest, FileExistsAndCompareFileTimes)
{
    const auto a = m_root / "a.txt";
    const auto b = m_root / "b.txt";
    Write(a, "a");
    Write(b, "b");
    EXPECT_TRUE(FileExists(a.wstring().c_str()));
    EXPECT_TRUE(FileExists(m_root.wstring().c_str())) << "a folder exists too";
    EXPECT_FALSE(FileExists((m_root / "none").wstring().c_str()));
    EXPECT_FALSE(FileExists(L""));
    EXPECT_FALSE(FileExists(nullptr));

    struct Case
    {
        long long a, b;
        // In the last row the two times share the same low 32 bits, the value 5, so a comparison
        // that dropped the upper half would wrongly call them equal.
        int sign;
    } cases[] = {{100, 50, 1}, {50, 100, -1}, {100, 100, 0}, {0x100000000LL + 5, 5, 1}};
    for (const Case& c : cases)
    {
        SetTime(a, c.a);
        SetTime(b, c.b);
        const int r = CompareFileTimes(a.wstring().c_str(), b.wstring().c_str());
        // Reduces the result to -1, 0 or 1, because only its sign is compared, not its size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
    // A file that is missing on either side gives 0, so a caller cannot tell this case from equal
    // times.
    EXPECT_EQ(CompareFileTimes(a.wstring().c_str(), (m_root / "none").wstring().c_str()), 0);
    EXPECT_EQ(CompareFileTimes((m_root / "none").wstring().c_str(), a.wstring().c_str()), 0);
}

TEST_F(SystemInfoTest, FoldersAreMadeOnDemand)
{
    const CString made = CreateFolderIfMissing(m_root.wstring().c_str(), L"one/two");
    // Both levels are created by one call, and the returned path ends in a slash, ready for a file
    // name to be appended.
    EXPECT_EQ(made, CString((m_root / "one/two/").wstring()));
    struct stat st;
    ASSERT_EQ(stat((m_root / "one/two").c_str(), &st), 0);
    // The mask keeps just the permission bits; 0700 leaves the new folder to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Write(m_root / "file", "x");
    EXPECT_TRUE(CreateFolderIfMissing(m_root.wstring().c_str(), L"file").IsEmpty()) << "a file is no folder";
    EXPECT_TRUE(CreateFolderIfMissing(L"", L"x").IsEmpty());

    EXPECT_EQ(GetAppDataFolder(L"Company/Product", false),
              CString((m_config / "Company/Product/").wstring()));
    EXPECT_EQ(GetOptionsFilePath(0), CString(DataFile().wstring()));
    EXPECT_EQ(GetOptionsFilePath(1), CString(ProgramFile().wstring()));
    EXPECT_TRUE(std::filesystem::is_directory(DataFile().parent_path()));
}
} // namespace
