#include "capture/BgrxRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
// What the conversion did before it took four pixels a step.
void ByteByByte(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels)
{
    for (; pixels > 0; --pixels, source += 4, target += 3)
    {
        target[0] = source[0];
        target[1] = source[1];
        target[2] = source[2];
    }
}
} // namespace

TEST(BgrxRowsTest, FourByteRowsGiveWhatTheByteCopyGaveAndNotAByteMore)
{
    // Every count around the four-pixel step, from rows that start at every misalignment.
    for (std::size_t pixels = 0; pixels <= 19; ++pixels)
        for (std::size_t shift = 0; shift < 4; ++shift)
        {
            SCOPED_TRACE(testing::Message() << pixels << " pixels, shift " << shift);
            std::vector<std::uint8_t> source(shift + 4 * pixels);
            for (std::size_t i = 0; i < source.size(); ++i)
                source[i] = std::uint8_t(i * 37 + 11);
            std::vector<std::uint8_t> fast(shift + 3 * pixels + 8, 0xA5), old = fast;
            snap::CopyBgrxToBgr(source.data() + shift, fast.data() + shift, pixels);
            ByteByByte(source.data() + shift, old.data() + shift, pixels);
            EXPECT_EQ(fast, old);
        }
}
