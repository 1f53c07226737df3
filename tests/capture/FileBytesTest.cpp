// A whole file read into memory, bounded: every size around the read's pieces, appended to
// what the vector held, cut at the limit.
#include "capture/FileBytes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A limit below the file's size is no failure: the read stops there and still returns true, even
// for a limit of 0. Only a file that cannot be opened returns false.
TEST(FileBytes, ReadsTheWholeFileOrTheLimitAfterWhatIsThere)
{
    // mkdtemp replaces the XXXXXX in this very buffer, so afterwards pattern holds the folder's
    // real name.
    std::string pattern = (std::filesystem::temp_directory_path() / "file-bytes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(pattern) / "bytes.bin";
    const struct
    {
        size_t size, limit, expected;
    } cases[] = {{0, 100, 0},
                 {10, 100, 10},
                 {65536, 1 << 20, 65536},
                 {65537, 1 << 20, 65537},
                 {200003, 1 << 20, 200003},
                 {200003, 70000, 70000},
                 // Large memory, and the move into it from the standard allocator's
                 {snap::kLargeMemoryBytes + 4099, size_t(1) << 30, snap::kLargeMemoryBytes + 4099},
                 {10, 0, 0}};
    for (const auto& c : cases)
    {
        std::string content(c.size, '\0');
        // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so a piece read
        // twice or put in the wrong place shows. Byte 0 is 0, while byte 65536 is 5 (261 cut to a
        // byte).
        for (size_t i = 0; i < c.size; ++i)
            content[i] = static_cast<char>(i * 7 + i / 251);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        // Two bytes already there: the read has to append after them.
        snap::LargeBytes bytes = {0xAA, 0xBB};
        ASSERT_TRUE(ReadFileBytes(CString(file.wstring().c_str()), c.limit, bytes)) << c.size;
        ASSERT_EQ(bytes.size(), 2 + c.expected) << c.size << " limited to " << c.limit;
        EXPECT_EQ(bytes[0], 0xAA);
        EXPECT_EQ(bytes[1], 0xBB);
        EXPECT_TRUE(std::equal(bytes.begin() + 2, bytes.end(), content.begin(),
                               [](BYTE a, char b) { return a == static_cast<BYTE>(b); }))
            << c.size;
    }
    snap::LargeBytes none;
    EXPECT_FALSE(
        ReadFileBytes(CString((std::filesystem::path(pattern) / "missing").wstring().c_str()), 10, none));
    EXPECT_TRUE(none.empty());
    std::filesystem::remove_all(pattern);
}
