/*
 * Checks that converting between 0xRRGGBB numbers and COLORREF swaps red and blue and clears the
 * top byte.
 */
#include "framework/ColorOrder.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(ColorOrder, RgbBecomesColorRefBytes)
{
    const COLORREF c = RgbToColorRef(0x112233);
    unsigned char bytes[4];
    // Copying the bytes shows the order in memory, red first on a little-endian machine: 0x112233
    // becomes 0x00332211, hence 17, 34, 51, 0.
    std::memcpy(bytes, &c, 4);
    EXPECT_EQ(bytes[0], 17);
    EXPECT_EQ(bytes[1], 34);
    EXPECT_EQ(bytes[2], 51);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(GetRValue(c), 0x11);
    EXPECT_EQ(GetBValue(c), 0x33);
    // Bits above the colour are dropped.
    EXPECT_EQ(RgbToColorRef(0xFF000000u | 0x0000FF), RGB(0, 0, 255));
}

TEST(ColorOrder, ColorRefGoesBackToRgb)
{
    EXPECT_EQ(ColorRefToRgb(RGB(0x11, 0x22, 0x33)), 0x112233u);
    // A COLORREF's top byte is no colour.
    EXPECT_EQ(ColorRefToRgb(0xAB332211u), 0x112233u);
    EXPECT_EQ(ColorRefToRgb(RgbToColorRef(0xFF8000)), 0xFF8000u);
}
