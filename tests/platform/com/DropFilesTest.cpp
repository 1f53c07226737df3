// Dropped file lists: the bytes the layer writes, and bounded reading of blocks made by
// others.
#include "platform/com/DropFiles.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Checks the byte layout of dropped file lists, how damaged lists are read, and how global memory
// counts its locks. Header builds the 20 leading bytes of a list, and Block copies finished bytes
// into a global handle that the tests query as an HDROP. Each test frees the handles it obtains.
HGLOBAL Block(const std::vector<BYTE>& bytes)
{
    HGLOBAL memory = GlobalAlloc(GHND, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    return memory;
}

// Byte 0 holds where the names start and byte 16 the wide flag. Only the low byte of each argument
// is stored, so offsets must stay below 256.
std::vector<BYTE> Header(DWORD offset, BOOL wide)
{
    std::vector<BYTE> bytes(20, 0);
    bytes[0] = static_cast<BYTE>(offset);
    bytes[16] = static_cast<BYTE>(wide);
    return bytes;
}

TEST(DropFiles, CreateWritesTheWideListAfterItsHeader)
{
    HGLOBAL memory = snap::CreateDropFiles({L"/a", L"/\u0436"});
    ASSERT_NE(memory, nullptr);
    // Offset 20 and wide flag 1, then UTF-16 units with the low byte first, so U+0436 is 0x36,
    // 0x04. Each name ends in a zero unit and one more closes the list: 20 + 6 + 6 + 2 = 34 bytes.
    const std::vector<BYTE> expected{20, 0, 0, 0,   0, 0,   0, 0, 0, 0,   0, 0,    0,    0, 0, 0, 1,
                                     0,  0, 0, '/', 0, 'a', 0, 0, 0, '/', 0, 0x36, 0x04, 0, 0, 0, 0};
    ASSERT_EQ(GlobalSize(memory), expected.size());
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(memory));
    EXPECT_EQ(std::vector<BYTE>(bytes, bytes + expected.size()), expected);
    GlobalUnlock(memory);

    const auto drop = reinterpret_cast<HDROP>(memory);
    // Index 0xFFFFFFFF asks for the number of names instead of a name.
    EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 3u); // "/" and two bytes of UTF-8
    char name[8];
    EXPECT_EQ(DragQueryFileA(drop, 1, name, sizeof name), 3u);
    EXPECT_STREQ(name, "/\xD0\xB6");
    // Cut to the buffer, never inside a character.
    EXPECT_EQ(DragQueryFileA(drop, 1, name, 3), 1u);
    EXPECT_STREQ(name, "/");
    EXPECT_EQ(DragQueryFileA(drop, 2, name, sizeof name), 0u);
    EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(DropFiles, BlocksFromOutsideAreReadWithinTheirSize)
{
    struct Case
    {
        const char* what;
        std::vector<BYTE> bytes;
        UINT names;
    };
    // No zero follows the name, so the block's size is the only thing that ends it.
    std::vector<BYTE> narrowUnterminated = Header(20, FALSE);
    for (char c : std::string("/x.png"))
        narrowUnterminated.push_back(static_cast<BYTE>(c));
    std::vector<BYTE> offsetPastEnd = Header(200, FALSE);
    offsetPastEnd.push_back('a');
    std::vector<BYTE> oddWide = Header(20, TRUE);
    // The units are "/", "b" and a terminator, then a single byte that cannot form another unit
    // and must not count as a name.
    oddWide.insert(oddWide.end(), {'/', 0, 'b', 0, 0, 0, 'c'});
    const Case cases[] = {
        {"empty block", {}, 0},
        {"header cut short", std::vector<BYTE>(10, 0), 0},
        {"offset inside the header", Header(4, FALSE), 0},
        {"offset past the end", offsetPastEnd, 0},
        {"no final terminator", narrowUnterminated, 1},
        {"wide list ending in half a unit", oddWide, 1},
    };
    for (const Case& c : cases)
    {
        HGLOBAL memory = Block(c.bytes);
        const auto drop = reinterpret_cast<HDROP>(memory);
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), c.names) << c.what;
        GlobalFree(memory);
    }
    HGLOBAL memory = Block(narrowUnterminated);
    char name[16];
    EXPECT_EQ(DragQueryFileA(reinterpret_cast<HDROP>(memory), 0, name, sizeof name), 6u);
    EXPECT_STREQ(name, "/x.png");
    GlobalFree(memory);
}

TEST(GlobalMemory, LocksNestAndFreedHandlesAreRefused)
{
    HGLOBAL memory = GlobalAlloc(GHND, 4);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(GlobalSize(memory), 4u);
    void* first = GlobalLock(memory);
    // The second lock returns the same address and raises the lock count to two.
    EXPECT_EQ(GlobalLock(memory), first);
    EXPECT_EQ(static_cast<BYTE*>(first)[3], 0); // zero-filled
    // The first unlock leaves one lock and returns TRUE. The second releases the last one and
    // returns FALSE with ERROR_SUCCESS, and the third also returns FALSE but with
    // ERROR_NOT_LOCKED, so only the last error tells those two apart.
    EXPECT_TRUE(GlobalUnlock(memory));
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(memory), nullptr);
    EXPECT_EQ(GlobalLock(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}
} // namespace
