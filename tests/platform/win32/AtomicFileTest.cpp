/*
 * Exercises the replacing of a file's content by way of a temporary written beside the target,
 * flushed and renamed over it, both through ReplaceFileContent and step by step through
 * CAtomicFile (Open, Write, Commit). Each test works in a new folder and counts its entries
 * afterwards, since a leftover temporary shows up as one entry too many. Failures are forced with
 * a folder or a loop of links in the target's place, a file-size limit in a forked child, and a
 * flush function swapped in for the real one. The umask and that flush function outlive a single
 * call, so the tests that change them put them back.
 */
#include "platform/win32/headless/AtomicFile.h"

#include "platform/win32/headless/Path.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace snap;

namespace
{
// Gives each test a folder of its own, so that EntryCount can be compared with exact numbers: 1 is
// the target alone, 2 is the target with a temporary beside it.
class AtomicFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp puts the name it chose in place of the X's.
        char templ[] = "/tmp/snapatomic.XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_dir = templ;
    }
    // Removes links without following them, so nothing outside m_dir goes: a test that makes a
    // file elsewhere has to unlink it itself.
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::wstring Target() const { return PathFromNative(m_dir + "/options.xml"); }
    // A file that cannot be opened reads as an empty string, so comparing with expected text also
    // fails when the file is missing.
    static std::string Read(const std::wstring& path)
    {
        std::ifstream in(NativePath(path), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string Native(const char* name) const { return m_dir + "/" + name; }
    static void Write(const std::string& path, const std::string& text)
    {
        // The unnamed stream is closed at the end of the statement, so a following Age is not
        // undone by a late write.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Sets the last write an hour back, well past the age of a stale temporary.
    static void Age(const std::string& path)
    {
        const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        // AT_SYMLINK_NOFOLLOW ages a link itself; without it the time would be set on the file the
        // link leads to.
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
    }
    static int OpenDescriptors()
    {
        int n = 0;
        // The iterator's own descriptor is in the listing too, so the number only means something
        // compared with another call's.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++n;
        return n;
    }
    int EntryCount() const
    {
        int n = 0;
        DIR* d = opendir(m_dir.c_str());
        // Names that begin with a dot count as well, which the temporaries need to be noticed.
        while (dirent* e = readdir(d))
            n += std::string_view(e->d_name) != "." && std::string_view(e->d_name) != "..";
        closedir(d);
        return n;
    }

    std::string m_dir;
};
} // namespace

TEST_F(AtomicFile, ReplacesContentAndKeepsPermissions)
{
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("old")));
    // 0640 is neither the 0644 nor the 0600 that new files get in the next test, so finding it
    // afterwards shows that it was taken from the old file.
    chmod(NativePath(Target()).c_str(), 0640);
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("new content")));
    EXPECT_EQ(Read(Target()), "new content");
    struct stat st;
    stat(NativePath(Target()).c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(AtomicFile, OwnerOnlyFilesAre0600WhateverWasThere)
{
    // Fixed so that the expected modes do not depend on the environment: a usual new file gets
    // 0666 without 022, which is 0644.
    const mode_t previous = umask(022);
    struct Case
    {
        const char* what;
        int before; // -1: no file yet
        FileAccess access;
        mode_t after;
    };
    // Usual access keeps the mode of a file that is already there, even a narrower one such as
    // 0600; owner-only access ignores the old mode and gives 0600.
    const Case cases[] = {
        {"new, usual", -1, FileAccess::Usual, 0644},
        {"new, owner only", -1, FileAccess::OwnerOnly, 0600},
        {"0644, owner only", 0644, FileAccess::OwnerOnly, 0600},
        {"0664, owner only", 0664, FileAccess::OwnerOnly, 0600},
        {"0600, usual", 0600, FileAccess::Usual, 0600},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts without a file, or the mode left by the case before would be the one
        // kept.
        unlink(NativePath(Target()).c_str());
        if (c.before >= 0)
        {
            ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("old")));
            // chmod is not subject to the umask, so 0664 is really set although 022 would take the
            // group's write bit from a new file.
            ASSERT_EQ(chmod(NativePath(Target()).c_str(), static_cast<mode_t>(c.before)), 0);
        }
        ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("new"), c.access));
        EXPECT_EQ(Read(Target()), "new");
        struct stat st;
        ASSERT_EQ(stat(NativePath(Target()).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after);
    }
    umask(previous);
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
    // The error has to outlast the removal of the temporary, which is done before the call
    // returns.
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
        // The signal's default action would end the child at the limit; ignored, it lets the write
        // fail with an error instead. The limit is set in a child so that the test process keeps
        // its own.
        signal(SIGXFSZ, SIG_IGN);
        // 100 bytes against the 1000 written below, so the limit is passed part way through the
        // data.
        rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(1000, 'x');
        CAtomicFile file;
        const bool ok = file.Open(Target()) && file.Write(big.data(), big.size()) && file.Commit();
        // Exit code 0 is a failure reported as a full disk, 1 a false success, 2 some other error.
        // _exit keeps the child from running the rest of the tests and the parent's exit handlers.
        _exit(!ok && file.error() == ERROR_DISK_FULL ? 0 : (ok ? 1 : 2));
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 1) << "write past the size limit reported success";
    EXPECT_EQ(Read(Target()), "old");
    // _exit ran no destructor in the child, so the failing call itself must have removed the
    // temporary.
    EXPECT_EQ(EntryCount(), 1);
}

namespace
{
// Fault injection through the layer's seam: flushes of regular files or of folders fail.
int FailFileSync(int fd)
{
    // Folders still get a real fsync, so the failure comes at the temporary's flush, before the
    // rename.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}
// The counterpart of FailFileSync: the file's flush works, and the failure comes at the folder's
// flush, once the rename is done.
int FailFolderSync(int fd)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
    {
        errno = EIO;
        return -1;
    }
    return fsync(fd);
}

// Ties the replaced flush function to a scope, so that a test that returns early does not leave
// the fault to the tests after it.
struct SyncFault
{
    explicit SyncFault(FileSyncFunction f) { SetFileSyncForTesting(f); }
    ~SyncFault() { SetFileSyncForTesting(nullptr); }
};
} // namespace

TEST_F(AtomicFile, FailedFlushClosesTheTemporaryAndKeepsTheOldFile)
{
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("old")));
    // Taken after the first save, so that the two counts differ only by what the failing save
    // leaves open.
    const int before = OpenDescriptors();
    {
        SyncFault fault(FailFileSync);
        EXPECT_FALSE(ReplaceFileContent(Target(), std::string_view("new")));
        EXPECT_NE(GetLastError(), ERROR_SUCCESS);
    }
    EXPECT_EQ(OpenDescriptors(), before) << "the temporary's descriptor leaked";
    EXPECT_EQ(Read(Target()), "old");
    EXPECT_EQ(EntryCount(), 1);
}

TEST_F(AtomicFile, FailedFolderFlushIsReported)
{
    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("old")));
    // Set after the old file is in place, so that this first save runs with real flushes.
    SyncFault fault(FailFolderSync);
    CAtomicFile file;
    ASSERT_TRUE(file.Open(Target()));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_FALSE(file.Commit());
    EXPECT_NE(file.error(), ERROR_SUCCESS);
    // The rename was done; only its surviving a crash is in doubt.
    EXPECT_EQ(Read(Target()), "new");
    EXPECT_EQ(EntryCount(), 1);
}

// A link stays a link: the file it leads to is replaced, with that file's permissions.
TEST_F(AtomicFile, SavingThroughASymbolicLinkReplacesItsTarget)
{
    mkdir(Native("real").c_str(), 0700);
    const struct
    {
        const char* what;
        const char* link;    // made in the test folder, under the name "options.xml"
        const char* chain;   // a second link "hop" -> link target, when set
        const char* written; // the regular file that must get the content
    } cases[] = {
        {"absolute link", nullptr, nullptr, "real/a.xml"},
        {"relative link", "real/b.xml", nullptr, "real/b.xml"},
        {"chain of links", "hop", "real/c.xml", "real/c.xml"},
        {"link to nothing yet", "real/new.xml", nullptr, "real/new.xml"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        unlink(NativePath(Target()).c_str());
        const std::string written = Native(c.written);
        // The one target not made beforehand: its link dangles, the save has to create the file,
        // and there is no old mode to compare.
        const bool existed = std::string(c.written) != "real/new.xml";
        if (existed)
        {
            Write(written, "old");
            chmod(written.c_str(), 0640);
        }
        // A null link stands for the absolute path of the target. Relative ones start from the
        // link's own folder; in the chain, options.xml leads to hop and hop to real/c.xml.
        const std::string link = c.link ? c.link : written;
        ASSERT_EQ(symlink(link.c_str(), NativePath(Target()).c_str()), 0);
        if (c.chain)
        {
            unlink(Native("hop").c_str());
            ASSERT_EQ(symlink(c.chain, Native("hop").c_str()), 0);
        }
        ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("new")));
        struct stat st;
        // lstat looks at the link itself; stat would follow it and report a regular file either
        // way.
        ASSERT_EQ(lstat(NativePath(Target()).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
        ASSERT_EQ(lstat(written.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        if (existed)
        {
            EXPECT_EQ(st.st_mode & 0777, 0640u);
        }
        EXPECT_EQ(Read(PathFromNative(written)), "new");
    }
}

TEST_F(AtomicFile, LoopOfLinksFailsAndChangesNothing)
{
    // options.xml leads to loop-b and loop-b back to options.xml. symlink does not need its target
    // to exist, so the first can be made before the second.
    ASSERT_EQ(symlink("loop-b", NativePath(Target()).c_str()), 0);
    ASSERT_EQ(symlink("options.xml", Native("loop-b").c_str()), 0);
    EXPECT_FALSE(ReplaceFileContent(Target(), std::string_view("new")));
    EXPECT_EQ(GetLastError(), ERROR_BAD_PATHNAME);
    struct stat st;
    ASSERT_EQ(lstat(NativePath(Target()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The two links and no temporary.
    EXPECT_EQ(EntryCount(), 2);
}

// A new file takes the umask without the umask being changed meanwhile: another thread that
// makes files at the same time must never see it cleared.
TEST_F(AtomicFile, NewFilesNeverClearTheUmaskOfOtherThreads)
{
    // The plus turns the lambda into a plain function pointer.
    SyncFault fast(+[](int) { return 0; }); // flushing is not what this test is about
    const mode_t previous = umask(022);
    std::atomic<bool> done{false};
    std::atomic<int> wide{0};
    std::thread other(
        [&]
        {
            const std::string probe = Native("probe");
            while (!done)
            {
                // Under 022 the file gets 0644, which has none of the bits of 022; made while the
                // mask was 0 it would get 0666 and be counted. The mode is applied only on
                // creation, hence O_EXCL and the unlink in each round.
                const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
                struct stat st;
                if (fd >= 0 && fstat(fd, &st) == 0 && (st.st_mode & 022))
                    ++wide;
                if (fd >= 0)
                    close(fd);
                unlink(probe.c_str());
            }
        });
    for (int i = 0; i < 3000; ++i)
    {
        // Eight names in turn, each unlinked first, so that every save makes a new file and
        // depends on the umask instead of an old file's mode.
        const std::wstring target = PathFromNative(m_dir + "/new" + std::to_string(i % 8));
        unlink(NativePath(target).c_str());
        ASSERT_TRUE(ReplaceFileContent(target, std::string_view("x")));
        struct stat st;
        ASSERT_EQ(stat(NativePath(target).c_str(), &st), 0);
        ASSERT_EQ(st.st_mode & 0777, 0644u);
    }
    // Ends the other thread's loop, without which join would not return. The umask is put back
    // only after the join, so that the probes see 022 throughout.
    done = true;
    other.join();
    umask(previous);
    EXPECT_EQ(wide, 0) << "another thread made files while the umask was cleared";
}

// Temporaries of writes that were cut off are removed when the folder is next written; a
// live writer's, fresh ones and everything not of the pattern stay.
TEST_F(AtomicFile, StaleTemporariesAreRemovedWhenTheFolderIsNextWritten)
{
    // Only an entry that has both the pattern and the age is to go; the others each lack one of
    // the two.
    const struct
    {
        const char* name;
        bool old;
        bool removed;
    } entries[] = {
        {".snapcrest-Ab3dE9fG7hJ2.tmp", true, true},   // cut off long ago
        {".snapcrest-Zz9yX8wV7uT6.tmp", false, false}, // could be a writer that has not locked yet
        {".snapcrest-short.tmp", true, false},         // not the pattern
        {"options.xml.Ab3dE9", true, false},           // the name an older version used: unprovable
        {"notes.txt.backup", true, false},             // the user's
    };
    for (const auto& e : entries)
    {
        Write(Native(e.name), "left");
        if (e.old)
            Age(Native(e.name));
    }
    // A folder, and a link to a file elsewhere, under the pattern's names.
    mkdir(Native(".snapcrest-Dir0Dir0Dir0.tmp").c_str(), 0700);
    Age(Native(".snapcrest-Dir0Dir0Dir0.tmp"));
    // Beside the test folder, not in it. It is aged like the link, so that a fresh date cannot be
    // what saves it.
    const std::string outside = m_dir + "-outside";
    Write(outside, "keep");
    Age(outside);
    ASSERT_EQ(symlink(outside.c_str(), Native(".snapcrest-Link0Link0Li.tmp").c_str()), 0);
    Age(Native(".snapcrest-Link0Link0Li.tmp"));

    // A live writer in another process, whose temporary is as old as the stale one.
    int toChild[2], fromChild[2];
    // One pipe brings the temporary's path from the child, the other tells the child to commit;
    // between the two the child holds its temporary open.
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    if (child == 0)
    {
        CAtomicFile file;
        const bool opened = file.Open(PathFromNative(m_dir + "/live.xml")) && file.Write("live", 4);
        const std::string temp = NativePath(file.temporaryPath()) + "\n";
        // One byte alone means that opening or writing failed, which the parent's check for more
        // than one byte catches.
        [[maybe_unused]] ssize_t n = write(fromChild[1], temp.data(), opened ? temp.size() : 1);
        char go;
        // Blocks until the parent has done its own save in the folder, so the writer is alive
        // during the cleaning.
        n = read(toChild[0], &go, 1);
        _exit(opened && file.Commit() ? 0 : 1);
    }
    char buf[4096];
    const ssize_t got = read(fromChild[0], buf, sizeof buf);
    ASSERT_GT(got, 1);
    // Without the newline that the child added.
    const std::string liveTemp(buf, static_cast<size_t>(got) - 1);
    // Done after the child's write, which would have made the time fresh again. Name and age now
    // fit a stale temporary, so only its living writer can spare it.
    Age(liveTemp);

    ASSERT_TRUE(ReplaceFileContent(Target(), std::string_view("saved")));
    for (const auto& e : entries)
        EXPECT_EQ(access(Native(e.name).c_str(), F_OK) != 0, e.removed) << e.name;
    EXPECT_EQ(access(Native(".snapcrest-Dir0Dir0Dir0.tmp").c_str(), F_OK), 0);
    EXPECT_EQ(Read(PathFromNative(outside)), "keep");
    EXPECT_EQ(access(liveTemp.c_str(), F_OK), 0) << "a live writer's temporary was removed";

    // Lets the child commit: its rename works only if the temporary is still there under its name.
    [[maybe_unused]] const ssize_t n = write(toChild[1], "g", 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read(PathFromNative(m_dir + "/live.xml")), "live");
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        close(fd);
    unlink(outside.c_str());
}
