/*
 * Tests the page allocator behind VirtualAlloc and VirtualFree: the life of one block from
 * reserving through decommitting to release, then the argument mixes it refuses. The tests check
 * contents by touching pages and failures by the last error.
 */
#include "platform/win32/headless/VirtualMemory.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(VirtualMemory, ABlockReadsZerosAndGivenBackPagesReadZerosAgain)
{
    const SIZE_T page = VirtualPageSize();
    ASSERT_GT(page, 0u);
    // Far more than the machine has: only what is touched takes memory.
    const SIZE_T bytes = SIZE_T(64) << 30;
    auto* block = static_cast<BYTE*>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[bytes - 1], 0);
    // Filled with a non-zero byte so that a zero read later proves the page was given back.
    std::memset(block, 0x5A, 4 * page);
    // Rounded out to whole pages: the second and third go back, the first and fourth stay.
    ASSERT_TRUE(VirtualFree(block + page + 1, page, MEM_DECOMMIT));
    // With 4096-byte pages the freed range is bytes 4097 to 8192, which touches pages 1 and 2, so
    // bytes 4096 to 12287 read as zero.
    EXPECT_EQ(block[page - 1], 0x5A);
    EXPECT_EQ(block[page], 0);
    EXPECT_EQ(block[3 * page - 1], 0);
    EXPECT_EQ(block[3 * page], 0x5A);
    block[page] = 7; // still usable
    EXPECT_EQ(block[page], 7);
    // Release takes the block's start and a size of 0.
    ASSERT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    // Cleared so that an older error cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(VirtualFree(block, 0, MEM_RELEASE)) << "freed twice";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(VirtualMemory, OtherUsesFailWithInvalidParameter)
{
    BYTE local[16] = {};
    // In turn: no size, a caller-chosen address, commit without reserve, and a protection other
    // than PAGE_READWRITE.
    const struct
    {
        LPVOID address;
        SIZE_T bytes;
        DWORD type;
        DWORD protect;
    } allocations[] = {
        {nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
        {local, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
        {nullptr, 4096, MEM_COMMIT, PAGE_READWRITE},
        {nullptr, 4096, MEM_RESERVE | MEM_COMMIT, 0x02},
    };
    for (const auto& a : allocations)
    {
        SetLastError(0);
        EXPECT_EQ(VirtualAlloc(a.address, a.bytes, a.type, a.protect), nullptr) << a.bytes << " " << a.type;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // A live block, so the rows that use it are refused for their size or flags and not for their
    // address.
    auto* block = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(block, nullptr);
    const struct
    {
        LPVOID address;
        SIZE_T bytes;
        DWORD type;
    } frees[] = {
        {local, 0, MEM_RELEASE},        // no block of ours
        {block, 16, MEM_RELEASE},       // a part cannot be released
        {local, 16, MEM_DECOMMIT},      // outside every block
        {block, 1 << 20, MEM_DECOMMIT}, // past the block's end
        {block, 16, MEM_DECOMMIT | MEM_RELEASE},
    };
    for (const auto& f : frees)
    {
        SetLastError(0);
        EXPECT_FALSE(VirtualFree(f.address, f.bytes, f.type)) << f.bytes << " " << f.type;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The refused calls must have left the block intact, so a proper release still works.
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
}
