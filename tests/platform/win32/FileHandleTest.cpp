/*
 * Checks file handles opened, written and closed through the Windows calls against what the native
 * file system then shows. The fixture gives each of its tests a private folder, with helpers that
 * bypass the calls under test to prepare files and inspect content and permissions. The cases
 * cover creation modes, permissions, exclusive opens, links and pipes, appending, a full disk and
 * temporary names. A last test, outside the fixture, compares the processor count with the
 * thread's affinity mask.
 */
#include "platform/win32/headless/FileHandle.h"

#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Processor.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace snap;

namespace
{
class FileHandle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/snapfilehandle.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::wstring Path(const char* name) const { return PathFromNative(m_dir + "/" + name); }
    std::string Native(const char* name) const { return m_dir + "/" + name; }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Gives only the permission bits, or 0 when the file cannot be examined, so a missing file
    // fails a comparison with 0600 or 0644.
    static mode_t Mode(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }

    std::string m_dir;
};

TEST_F(FileHandle, DispositionsOverMissingAndExistingFiles)
{
    struct Case
    {
        DWORD disposition;
        bool exists;
        DWORD error;              // ERROR_SUCCESS: opens
        const char* contentAfter; // nullptr: no file afterwards
    } cases[] = {
        {CREATE_NEW, false, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, ERROR_SUCCESS, "old"},
        {TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "disposition " << c.disposition << (c.exists ? " existing" : " missing"));
        // Each case starts from a known state; otherwise the file left by one disposition would
        // decide the outcome of the next.
        unlink(Native("f").c_str());
        if (c.exists)
            Write(Native("f"), "old");
        const HANDLE file = CreateFileW(Path("f").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        c.disposition, 0, nullptr);
        if (c.error == ERROR_SUCCESS)
        {
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(CloseHandle(file));
        }
        else
        {
            EXPECT_EQ(file, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), c.error);
        }
        // Content is checked after failures too: CREATE_NEW over an existing file must leave "old"
        // in it, and a failed open of a missing file must not create one.
        if (c.contentAfter)
            EXPECT_EQ(Read(Native("f")), c.contentAfter);
        else
            EXPECT_FALSE(PathEntryExists(Path("f")));
    }
    // A missing parent folder gives a different error from a missing file in an existing folder,
    // which the table reports as ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(CreateFileW(PathFromNative(m_dir + "/missing/f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CreateFileW(PathFromNative(m_dir).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FileHandle, OwnerOnlyAccessHoldsWhateverTheUmask)
{
    // With a umask of 0 nothing is masked away, so 0600 can only come from the access passed in.
    // The second file shows the ordinary case: 0666 with 022 removed is 0644. The umask belongs to
    // the whole process, so it is restored before the assertions, which may leave the test early.
    const mode_t old = umask(0);
    const HANDLE priv =
        CreateFileW(Path("private").c_str(), GENERIC_WRITE, 0, OwnerOnlyAccess(), CREATE_NEW, 0, nullptr);
    umask(022);
    const HANDLE open = CreateFileW(Path("open").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    umask(old);
    ASSERT_NE(priv, INVALID_HANDLE_VALUE);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Mode(Native("private")), 0600u);
    EXPECT_EQ(Mode(Native("open")), 0644u);
    CloseHandle(priv);
    CloseHandle(open);
}

TEST_F(FileHandle, ExclusiveOpenFailsWhileTheFileIsHeld)
{
    Write(Native("held"), "x");
    // A share mode of 0 asks for exclusive use, so a second such open is refused even within the
    // same process.
    const HANDLE first =
        CreateFileW(Path("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileW(Path("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Opens that share take no lock and are not refused.
    const HANDLE shared =
        CreateFileW(Path("held").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(shared, INVALID_HANDLE_VALUE);
    CloseHandle(shared);
    CloseHandle(first);
    // Closing the first handle has to release its claim, or the file would stay refused for the
    // life of the process.
    const HANDLE again =
        CreateFileW(Path("held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(FileHandle, ARecordLockOfAnotherProcessCountsAsHeld)
{
    Write(Native("locked"), "x");
    // The child reports through this pipe once it has tried to lock, so the parent does not open
    // the file too early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        const int fd = open(Native("locked").c_str(), O_RDWR);
        struct flock lock
        {
        };
        // Record locks belong to a process and do not conflict within it, so a forked child has to
        // hold this one. With start and length left at 0 it covers the whole file.
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
        (void)!write(ready[1], locked ? "1" : "0", 1);
        // The lock lasts only as long as the child keeps the file open, so the child sleeps here
        // until the parent kills it.
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1');
    EXPECT_EQ(CreateFileW(Path("locked").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The kill ends the pause and drops the lock, and waitpid then reaps the child so that no
    // zombie is left.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST_F(FileHandle, LinksAndOddFilesNeverRedirectOrHang)
{
    ASSERT_EQ(symlink(Native("target").c_str(), Native("dangling").c_str()), 0);
    // Creating a new file over a link, even a dangling one, creates nothing where it points.
    EXPECT_EQ(CreateFileW(Path("dangling").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_FALSE(PathEntryExists(Path("target")));
    EXPECT_TRUE(PathEntryExists(Path("dangling")));

    // The link now leads to a real file, so the refusal below is about the link itself and not a
    // missing target.
    Write(Native("target"), "t");
    EXPECT_EQ(CreateFileW(Path("dangling").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_CANT_ACCESS_FILE);

    ASSERT_EQ(mkfifo(Native("fifo").c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears. Either a handle or a
    // failure is accepted here; only a prompt return matters.
    const auto start = std::chrono::steady_clock::now();
    const HANDLE fifo =
        CreateFileW(Path("fifo").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    if (fifo != INVALID_HANDLE_VALUE)
        CloseHandle(fifo);
}

TEST_F(FileHandle, WritesAppendAndReportAFullDisk)
{
    // The file is closed and reopened between the parts, so the second write lands after the first
    // only if the append access is honoured; writing from the start would leave "two ".
    for (const char* part : {"one ", "two"})
    {
        const HANDLE file = CreateFileW(Path("log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                        OPEN_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, part, static_cast<DWORD>(strlen(part)), &written, nullptr));
        EXPECT_EQ(written, strlen(part));
        EXPECT_TRUE(CloseHandle(file));
    }
    EXPECT_EQ(Read(Native("log")), "one two");

    // On Linux /dev/full opens normally but fails each write for lack of space, which gives a full
    // disk without filling one.
    const HANDLE full =
        CreateFileW(L"/dev/full", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(full, INVALID_HANDLE_VALUE);
    // Starting at 99 shows that a failed write sets the count to 0 and does not leave it
    // untouched.
    DWORD written = 99;
    EXPECT_FALSE(WriteFile(full, "abc", 3, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    EXPECT_TRUE(CloseHandle(full));
    // The handle is already closed, so closing it again and writing to it must both fail.
    EXPECT_FALSE(CloseHandle(full));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(WriteFile(full, "abc", 3, nullptr, nullptr));
}

TEST_F(FileHandle, TempFileNamesAreNewPrivateFiles)
{
    wchar_t first[MAX_PATH];
    wchar_t second[MAX_PATH];
    // The unique number 0 asks the call to pick a name and create the file, so the same prefix
    // gives two different names. The prefix is kept whole, all six characters of it.
    ASSERT_NE(GetTempFileNameW(PathFromNative(m_dir).c_str(), L"probe-", 0, first), 0u);
    ASSERT_NE(GetTempFileNameW(PathFromNative(m_dir).c_str(), L"probe-", 0, second), 0u);
    EXPECT_NE(std::wstring(first), std::wstring(second));
    const std::wstring name = PathFileName(first);
    EXPECT_EQ(name.rfind(L"probe-", 0), 0u) << NativePath(name);
    EXPECT_EQ(PathExtension(name), L".tmp");
    EXPECT_EQ(Mode(NativePath(first)), 0600u);
    EXPECT_EQ(Read(NativePath(first)), "");
    EXPECT_EQ(GetTempFileNameW(PathFromNative(m_dir + "/missing").c_str(), L"p", 0, first), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(Processor, CountFollowsTheAffinityMask)
{
    cpu_set_t old;
    ASSERT_EQ(sched_getaffinity(0, sizeof old, &old), 0);
    EXPECT_EQ(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), static_cast<DWORD>(CPU_COUNT(&old)));
    // Takes the first processor this thread may use, since number 0 need not be in the mask and
    // setting a mask outside the allowed set would fail.
    int first = 0;
    while (!CPU_ISSET(first, &old))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(GetActiveProcessorCount(ALL_PROCESSOR_GROUPS), 1u);
    // Puts the old mask back so that later tests in this process are not confined to one
    // processor.
    sched_setaffinity(0, sizeof old, &old);
}
} // namespace
