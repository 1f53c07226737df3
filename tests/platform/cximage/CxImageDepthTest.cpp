/*
 * Checks conversions between colour depths and to grey, both the exact ones and those that lose
 * colour. Each test builds a small picture, converts it with IncreaseBpp, DecreaseBpp or
 * GrayScale, and reads pixels and palette back. Where colours are lost, the tests bound the error
 * instead of naming exact results. ColorAt and kColour count rows from the top, GetPixelColor and
 * GetPixelIndex from the bottom.
 */
#include "tests/platform/cximage/TestImages.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Blue grows with x, green with y and red with their sum, which gives far more than 256 colours at
// 64 x 64. Both sides must be at least 2, as the ramps divide by w - 1 and h - 1.
CxImage MakeGradient(DWORD w, DWORD h)
{
    CxImage img;
    img.Create(w, h, 24);
    for (DWORD y = 0; y < h; ++y)
        for (DWORD x = 0; x < w; ++x)
            img.SetPixelColor(
                static_cast<long>(x), static_cast<long>(y),
                RGBQUAD{BYTE(x * 255 / (w - 1)), BYTE(y * 255 / (h - 1)), BYTE((x + y) % 256), 0});
    return img;
}

} // namespace

TEST(CxImageDepth, RaisingKeepsEveryColour)
{
    for (DWORD from : {1u, 4u, 8u})
        for (DWORD to : {4u, 8u, 16u, 24u, 32u})
        {
            // Only real increases are tried; equal depths are covered by the next test.
            if (to <= from)
                continue;
            CxImage img;
            img.Create(6, 2, from);
            RGBQUAD pal[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            img.SetPalette(pal, 2);
            img.SetPixelIndex(1, 0, 1);
            img.SetPixelIndex(4, 1, 1);
            ASSERT_TRUE(img.IncreaseBpp(to)) << from << "->" << to;
            EXPECT_EQ(img.GetBpp(), to);
            EXPECT_EQ(img.GetPixelColor(1, 0, false).rgbGreen, 255) << from << "->" << to;
            EXPECT_EQ(img.GetPixelColor(4, 1, false).rgbRed, 255) << from << "->" << to;
            EXPECT_EQ(img.GetPixelColor(0, 0, false).rgbBlue, 0) << from << "->" << to;
        }
}

TEST(CxImageDepth, WrongDirectionsFailAndTheSameDepthIsLeftAlone)
{
    CxImage img = MakeColour24();
    // Raising to fewer bits and lowering to more both fail, as does the unsupported depth of 2.
    // Asking for the present depth succeeds and leaves the pixels alone.
    EXPECT_FALSE(img.IncreaseBpp(8));
    EXPECT_FALSE(img.DecreaseBpp(32, false));
    EXPECT_FALSE(img.DecreaseBpp(2, false));
    EXPECT_TRUE(img.DecreaseBpp(24, true));
    EXPECT_TRUE(img.IncreaseBpp(24));
    EXPECT_EQ(ColorAt(img, 1, 2), (Rgb{200, 100, 50}));
}

TEST(CxImageDepth, FewColoursGetAnExactPalette)
{
    // The 12 colours of the fixture fit 4 and 8 bits: nothing may change.
    for (DWORD bits : {4u, 8u})
        for (bool diffuse : {false, true})
        {
            CxImage img = MakeColour24();
            ASSERT_TRUE(img.DecreaseBpp(bits, diffuse));
            EXPECT_EQ(img.GetBpp(), bits);
            // The palette counts the colours in use, not the 16 or 256 that the depth allows.
            // Diffusion changes nothing here, because exact matches leave no error to pass on.
            EXPECT_EQ(img.GetNumColors(), 12u);
            for (long y = 0; y < 3; ++y)
                for (long x = 0; x < 4; ++x)
                    EXPECT_EQ(ColorAt(img, x, y), kColour[y][x]) << bits << " " << x << "," << y;
        }
}

TEST(CxImageDepth, ManyColoursGetAnAdaptivePaletteCloseToTheOriginal)
{
    CxImage src = MakeGradient(64, 64);
    for (bool diffuse : {false, true})
    {
        CxImage img(src);
        ASSERT_TRUE(img.DecreaseBpp(8, diffuse));
        EXPECT_EQ(img.GetBpp(), 8u);
        EXPECT_LE(img.GetNumColors(), 256u);
        EXPECT_GT(img.GetNumColors(), 200u);
        long worst = 0;
        double sum = 0;
        for (long y = 0; y < 64; ++y)
            for (long x = 0; x < 64; ++x)
            {
                RGBQUAD a = src.GetPixelColor(x, y), b = img.GetPixelColor(x, y);
                // The distance adds up the three channels, so it runs from 0 to 765 and the mean
                // limit of 24 is about 8 a channel.
                long d = std::abs(a.rgbRed - b.rgbRed) + std::abs(a.rgbGreen - b.rgbGreen) +
                         std::abs(a.rgbBlue - b.rgbBlue);
                worst = std::max(worst, d);
                sum += d;
            }
        EXPECT_LT(sum / (64 * 64), 24.0) << diffuse;
        // Diffusion adds the errors of neighbours to a pixel, which may push a single one far from
        // its colour, so only the mean is bounded in that case.
        if (!diffuse)
        {
            EXPECT_LT(worst, 64) << "every pixel maps to a near palette entry";
        }
    }
}

TEST(CxImageDepth, OneBitErrorDiffusionKeepsTheMeanGrey)
{
    CxImage img;
    img.Create(40, 40, 24);
    for (long y = 0; y < 40; ++y)
        for (long x = 0; x < 40; ++x)
            img.SetPixelColor(x, y, RGBQUAD{100, 100, 100, 0});
    CxImage plain(img);
    ASSERT_TRUE(img.DecreaseBpp(1, true));
    // Grey 100 is 100 away from black and 155 from white, so without diffusion each pixel turns
    // black.
    ASSERT_TRUE(plain.DecreaseBpp(1, false));
    EXPECT_EQ(img.GetBpp(), 1u);
    ASSERT_EQ(img.GetNumColors(), 2u);
    EXPECT_EQ(img.GetPaletteColor(0).rgbRed, 0);
    EXPECT_EQ(img.GetPaletteColor(1).rgbRed, 255);
    long white = 0, plainWhite = 0;
    for (long y = 0; y < 40; ++y)
        for (long x = 0; x < 40; ++x)
        {
            // With black at 0 and white at 1, as checked above, the sum of the indices is the
            // number of white pixels: about 627 of 1600 are expected.
            white += img.GetPixelIndex(x, y);
            plainWhite += plain.GetPixelIndex(x, y);
        }
    // 100 / 255 of the pixels white, give or take; without diffusion all are black.
    EXPECT_NEAR(white / 1600.0, 100.0 / 255.0, 0.03);
    EXPECT_EQ(plainWhite, 0);
}

TEST(CxImageDepth, ReductionWithAGivenPaletteUsesItsEntries)
{
    CxImage img = MakeColour24();
    RGBQUAD pal[2] = {{0, 0, 255, 0}, {255, 255, 255, 0}}; // red, white
    // Red and white are in the given palette and come back exactly; other colours have to take one
    // of the two entries.
    ASSERT_TRUE(img.DecreaseBpp(1, false, pal, 2));
    ASSERT_EQ(img.GetNumColors(), 2u);
    EXPECT_EQ(ColorAt(img, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(ColorAt(img, 3, 0), (Rgb{255, 255, 255}));
    EXPECT_EQ(ColorAt(img, 3, 2), (Rgb{255, 255, 255}));
}

TEST(CxImageDepth, SixteenBitsQuantiseToFiveBitsAChannel)
{
    CxImage img = MakeColour24();
    ASSERT_TRUE(img.DecreaseBpp(16, false));
    EXPECT_EQ(img.GetBpp(), 16u);
    EXPECT_EQ(ColorAt(img, 0, 0), (Rgb{255, 0, 0}));
    Rgb c = ColorAt(img, 1, 2); // 200, 100, 50
    // The 5-bit levels lie about 8.2 apart, so the nearest is roughly 4 away at most. For 200 that
    // is level 24, about 198; dropping the low three bits would give level 25, about 206, and
    // fail.
    EXPECT_NEAR(c.r, 200, 4);
    EXPECT_NEAR(c.g, 100, 4);
    EXPECT_NEAR(c.b, 50, 4);
    const auto* h = static_cast<const BITMAPINFOHEADER*>(img.GetDIB());
    EXPECT_EQ(h->biBitCount, 16);
    // BI_RGB at 16 bits means 5 bits a channel with no masks after the header.
    EXPECT_EQ(h->biCompression, BI_RGB);
}

TEST(CxImageDepth, GreyScaleMakesAnEightBitGreyPalette)
{
    for (DWORD bpp : {1u, 8u, 24u, 32u})
    {
        CxImage img = MakeColour24();
        if (bpp < 24)
            img.DecreaseBpp(bpp, false);
        else
            img.IncreaseBpp(bpp);
        img.AlphaCreate();
        img.AlphaSet(0, 0, 5);
        ASSERT_TRUE(img.GrayScale());
        EXPECT_EQ(img.GetBpp(), 8u);
        EXPECT_EQ(img.GetNumColors(), 256u);
        EXPECT_TRUE(img.IsGrayScale());
        EXPECT_EQ(img.AlphaGet(0, 0), 5) << "alpha survives";
        // At 1 bit the colours were already reduced before the grey conversion, so the values
        // below do not apply.
        if (bpp != 1)
        {
            EXPECT_EQ(ColorAt(img, 3, 0), (Rgb{255, 255, 255}));
            // 0.30 * 255 is 76.5, and the tolerance of 1 allows for rounding either way.
            EXPECT_NEAR(ColorAt(img, 0, 0).r, 76, 1) << "red weighs 0.30";
        }
    }
}
