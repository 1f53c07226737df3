/*
 * Uses mutexes as Windows programs do to find out whether another instance is running:
 * CreateMutexW gives a handle either way, and GetLastError, read straight after it, tells a new
 * name from one already in use. A name stays in use while some handle to it is open, in this
 * process or another. The other processes are runs of a helper program that prints "new" or
 * "exists" and ends once its input is closed.
 */
#include "platform/win32/headless/Mutex.h"
#include "TestPaths.h"

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
std::string HelperPath()
{
    return SNAP_PLATFORM_HELPER;
}
} // namespace

TEST(Mutex, SecondHandleSeesTheFirstUntilAllAreClosed)
{
    HANDLE first = CreateMutexW(nullptr, FALSE, L"Snapcrest");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    HANDLE second = CreateMutexW(nullptr, FALSE, L"Snapcrest");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

    // Names keep their case: another name is another mutex.
    HANDLE other = CreateMutexW(nullptr, FALSE, L"snapcrest");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

    EXPECT_TRUE(CloseHandle(first));
    HANDLE third = CreateMutexW(nullptr, FALSE, L"Snapcrest");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "the second handle still holds it";
    EXPECT_TRUE(CloseHandle(second));
    EXPECT_TRUE(CloseHandle(third));
    EXPECT_TRUE(CloseHandle(other));

    HANDLE again = CreateMutexW(nullptr, FALSE, L"Snapcrest");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(CloseHandle(again));
}

TEST(Mutex, AnotherProcessSeesTheMutexWhileItsHolderRuns)
{
    snaptest::ChildProcess holder({HelperPath(), "mutex", "Snapcrest Test/1"});
    ASSERT_TRUE(holder.Started());
    // Waiting for the answer makes sure the holder has the mutex before this process asks for it.
    ASSERT_EQ(holder.ReadLine(), "new");

    HANDLE mine = CreateMutexW(nullptr, FALSE, L"Snapcrest Test/1");
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    {
        snaptest::ChildProcess third({HelperPath(), "mutex", "Snapcrest Test/1"});
        EXPECT_EQ(third.ReadLine(), "exists");
    }
    // Left open, this handle would keep the name in use after the holder has gone.
    CloseHandle(mine);

    // The holder ends; the name is free again.
    holder.CloseInput();
    EXPECT_EQ(holder.Wait(), 0);
    HANDLE after = CreateMutexW(nullptr, FALSE, L"Snapcrest Test/1");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(after);
}

TEST(Mutex, ProcessesStartingTogetherFindExactlyOneFirst)
{
    // The children stay in this vector until the test ends; if one ended early, the name could
    // become free and a second child would answer "new".
    std::vector<std::unique_ptr<snaptest::ChildProcess>> children;
    for (int i = 0; i < 6; ++i)
        children.push_back(std::make_unique<snaptest::ChildProcess>(
            std::vector<std::string>{HelperPath(), "mutex", "Snapcrest.race"}));
    int firsts = 0, others = 0;
    for (auto& c : children)
    {
        const std::string answer = c->ReadLine();
        // A comparison adds 0 or 1, and an answer that is neither word adds to neither count, so 1
        // and 5 together show that all six answered.
        firsts += answer == "new";
        others += answer == "exists";
    }
    EXPECT_EQ(firsts, 1);
    EXPECT_EQ(others, 5);
}

TEST(Mutex, OwnershipIsNotSupportedAndReleaseFails)
{
    EXPECT_EQ(CreateMutexW(nullptr, TRUE, L"Owned"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);

    HANDLE h = CreateMutexW(nullptr, FALSE, L"NotOwned");
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    EXPECT_TRUE(CloseHandle(h));

    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseMutex(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Mutex, UnnamedMutexesAreTheirOwn)
{
    HANDLE a = CreateMutexW(nullptr, FALSE, nullptr);
    HANDLE b = CreateMutexW(nullptr, FALSE, L"");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // This is the last error of the second creation, so b did not find a's mutex.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_NE(a, b);
    CloseHandle(a);
    CloseHandle(b);
}
