/*
 * Checks copying and renaming through the Windows calls on real files in a new temporary folder.
 * Paths are converted from native form for the calls, and results are read back with plain
 * streams, so content is judged independently of the code under test. Failing calls are checked
 * for their error code and for leaving existing files as they were.
 */
#include "platform/win32/headless/FileCopy.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
std::string Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp ? tmp : "/tmp") + "/copy.XXXXXX";
    return mkdtemp(templ.data());
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CopyFileTest, CopiesContentAndTimeAndReplaces)
{
    const std::string dir = Folder();
    const std::string from = dir + "/from", to = dir + "/to";
    // The one differing byte at offset 12345 makes a misplaced or repeated block show up, which a
    // uniform file would not.
    std::string big(200000, 'x');
    big[12345] = 'y';
    std::ofstream(from, std::ios::binary) << big;
    std::ofstream(to, std::ios::binary) << "old";
    // FILETIME counts 100 ns steps, so seconds are multiplied by 10,000,000. A time far in the
    // past cannot be confused with the moment of the copy.
    const FILETIME past = snap::FileTimeFromU64(snap::kFileTimeUnixEpoch + 1'500'000'000ULL * 10000000ULL);
    ASSERT_TRUE(snap::SetFileLastWriteTime(snap::PathFromNative(from), past));

    ASSERT_TRUE(CopyFileW(snap::PathFromNative(from).c_str(), snap::PathFromNative(to).c_str(), FALSE));
    EXPECT_EQ(Read(to), big);
    FILETIME got{};
    ASSERT_TRUE(snap::GetFileLastWriteTime(snap::PathFromNative(to), &got));
    EXPECT_EQ(snap::FileTimeToU64(got), snap::FileTimeToU64(past));

    // TRUE asks to fail when the target exists, which it does since the first copy.
    EXPECT_FALSE(CopyFileW(snap::PathFromNative(from).c_str(), snap::PathFromNative(to).c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(
        CopyFileW(snap::PathFromNative(dir + "/none").c_str(), snap::PathFromNative(to).c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileW(snap::PathFromNative(dir).c_str(), snap::PathFromNative(to).c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << "a folder is not copied";
    EXPECT_EQ(Read(to), big) << "failed copies leave the target alone";
}
TEST(MoveFileTest, RenamesButNeverReplaces)
{
    const std::string dir = Folder();
    const std::wstring from = snap::PathFromNative(dir + "/from"), to = snap::PathFromNative(dir + "/to");
    std::ofstream(dir + "/from") << "mine";
    std::ofstream(dir + "/to") << "theirs";
    EXPECT_FALSE(MoveFileW(from.c_str(), to.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read(dir + "/to"), "theirs");
    EXPECT_EQ(Read(dir + "/from"), "mine");

    // With the target gone the same call succeeds, so the refusal above was due to the existing
    // file alone.
    unlink((dir + "/to").c_str());
    EXPECT_TRUE(MoveFileW(from.c_str(), to.c_str()));
    EXPECT_EQ(Read(dir + "/to"), "mine");
    EXPECT_NE(access((dir + "/from").c_str(), F_OK), 0);
    // The source was renamed away just before, so this fails for the missing source; the target
    // name is unused.
    EXPECT_FALSE(MoveFileW(from.c_str(), (to + L"2").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    std::system(("rm -rf '" + dir + "'").c_str());
}
} // namespace
