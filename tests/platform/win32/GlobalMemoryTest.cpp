/*
 * Checks the contract of HGLOBAL blocks through a full life: allocate, lock, write, unlock, lock
 * again, free. Small blocks, empty ones and blocks around the large-memory threshold must behave
 * alike. A handle that is null or already freed must fail with an error code and leave the process
 * running.
 */
#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(GlobalMemory, BlocksAreZeroedSizedAndStayPut)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 5);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 5u);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    // GMEM_ZEROINIT was not asked for, yet the bytes must be zero.
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0\0", 5), 0);
    std::memcpy(bytes, "abcde", 5);
    // GlobalUnlock returns FALSE both on failure and when the last lock goes; only the last error
    // tells the two apart.
    EXPECT_TRUE(GlobalUnlock(block) == FALSE && GetLastError() == ERROR_SUCCESS);
    EXPECT_EQ(GlobalLock(block), bytes) << "the same address on every lock";
    EXPECT_EQ(std::memcmp(GlobalLock(block), "abcde", 5), 0);
    // This line and the one before lock the block twice, so one unlock leaves a count of one and
    // returns TRUE. The block is later freed with that lock still held.
    EXPECT_TRUE(GlobalUnlock(block)) << "still locked once";

    HGLOBAL empty = GlobalAlloc(GMEM_FIXED, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_NE(GlobalLock(empty), nullptr);
    EXPECT_EQ(GlobalSize(empty), 0u);

    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(empty), nullptr);
}

TEST(GlobalMemory, FreedOrForeignHandlesFail)
{
    HGLOBAL block = GlobalAlloc(GHND, 1);
    ASSERT_EQ(GlobalFree(block), nullptr);
    for (HGLOBAL bad : {block, static_cast<HGLOBAL>(nullptr)})
    {
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_FALSE(GlobalUnlock(bad));
        // GlobalFree reports failure by handing the handle back, and success by returning null.
        EXPECT_EQ(GlobalFree(bad), bad);
    }
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, (SIZE_T{1} << 30) + 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

// Blocks of a screenful and more come from large memory and go back to it: the same contract
// on both sides of the boundary, a freed one refused without being read.
TEST(GlobalMemory, ScreenSizedBlocksBehaveAsSmallOnes)
{
    for (const SIZE_T size : {snap::kLargeMemoryBytes - 1, snap::kLargeMemoryBytes, SIZE_T{33177654}})
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(GlobalSize(block), size);
        auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
        ASSERT_NE(bytes, nullptr);
        // The whole block is compared because earlier rounds wrote to theirs before freeing them;
        // reused memory must come back zeroed.
        const std::vector<unsigned char> zeros(size);
        EXPECT_EQ(std::memcmp(bytes, zeros.data(), size), 0) << size;
        bytes[0] = 1;
        bytes[size - 1] = 2;
        GlobalUnlock(block);
        EXPECT_EQ(static_cast<unsigned char*>(GlobalLock(block))[size - 1], 2);
        GlobalUnlock(block);
        ASSERT_EQ(GlobalFree(block), nullptr);
        EXPECT_EQ(GlobalLock(block), nullptr) << "a freed block is refused, not read";
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}
