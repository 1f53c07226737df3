#include "platform/win32/headless/LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Whatever the system backs it with, large memory reads as zeros to its last byte, holds what
// is written and can be had again once freed; nothing is given for no bytes or for more than
// any system has.
TEST(LargeMemory, ReadsAsZerosHoldsItsBytesAndIsGivenBack)
{
    for (const size_t size :
         {size_t{1}, snap::kLargeMemoryBytes, snap::kLargeMemoryBytes + 4097, size_t{3840} * 2160 * 4 + 40})
        for (int round = 0; round < 2; ++round)
        {
            auto* bytes = static_cast<unsigned char*>(snap::AllocateLarge(size));
            ASSERT_NE(bytes, nullptr) << size;
            const std::vector<unsigned char> zeros(size);
            EXPECT_EQ(std::memcmp(bytes, zeros.data(), size), 0) << size;
            std::memset(bytes, 0x5A, size);
            EXPECT_EQ(bytes[size - 1], 0x5A);
            snap::FreeLarge(bytes, size);
        }
    EXPECT_EQ(snap::AllocateLarge(0), nullptr);
    EXPECT_EQ(snap::AllocateLarge(SIZE_MAX - 10), nullptr);
    EXPECT_EQ(snap::AllocateLarge(SIZE_MAX / 2), nullptr);
    snap::FreeLarge(nullptr, 100); // nothing to give back
}
