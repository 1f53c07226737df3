/*
 * Shrinks two-coloured pictures to numbered presets and checks both the resulting size and the
 * pixels. The colour halves show whether the whole picture was resampled or merely cropped.
 */
#include "capture/ReduceImage.h"

#include "platform/cximage/CxImage.h"

#include <gtest/gtest.h>

namespace
{
// Left half red, right half blue, 24 bits.
CxImage TwoColours(DWORD width, DWORD height)
{
    CxImage image;
    EXPECT_TRUE(image.Create(width, height, 24));
    for (DWORD y = 0; y < height; ++y)
        for (DWORD x = 0; x < width; ++x)
            image.SetPixelColor(long(x), long(y), x < width / 2 ? RGB(255, 0, 0) : RGB(0, 0, 255));
    return image;
}
} // namespace

TEST(ReduceImage, ShrinksToFitThePresetKeepingTheAspectRatio)
{
    // The fitted side is exact and the other truncates: 100 x 2048 under preset 3 gives 100 * 768
    // / 2048 = 37.5, so 37. A picture that already fits, or a preset outside 1 to 4, keeps its
    // size.
    const struct
    {
        DWORD width, height;
        int preset;
        DWORD expectedWidth, expectedHeight;
    } cases[] = {
        {1280, 960, 1, 640, 480},     {2000, 100, 2, 800, 40},     {100, 2048, 3, 37, 768},
        {2560, 1024, 4, 1280, 512},   {641, 10, 1, 640, 9},        {640, 480, 1, 640, 480},
        {641, 480, 1, 640, 479},      {2000, 2000, 0, 2000, 2000}, {2000, 2000, 5, 2000, 2000},
        {2000, 2000, -1, 2000, 2000},
    };
    for (const auto& c : cases)
    {
        CxImage image = TwoColours(c.width, c.height);
        ReduceImageToPreset(image, c.preset);
        EXPECT_EQ(image.GetWidth(), c.expectedWidth) << c.width << "x" << c.height << " preset " << c.preset;
        EXPECT_EQ(image.GetHeight(), c.expectedHeight)
            << c.width << "x" << c.height << " preset " << c.preset;
    }
}

TEST(ReduceImage, ResamplesTheWholePicture)
{
    CxImage image = TwoColours(1600, 1200);
    ReduceImageToPreset(image, 2);
    ASSERT_EQ(image.GetWidth(), 800u);
    // Both samples lie far from the colour border at x = 400, so blending there cannot touch them.
    // A picture cropped to 800 columns would still be red at 790.
    const RGBQUAD left = image.GetPixelColor(10, 300), right = image.GetPixelColor(790, 300);
    EXPECT_EQ(left.rgbRed, 255);
    EXPECT_EQ(left.rgbBlue, 0);
    EXPECT_EQ(right.rgbRed, 0);
    EXPECT_EQ(right.rgbBlue, 255) << "scaled, not cut off";
}

TEST(ReduceImage, InvalidImageIsLeftAlone)
{
    CxImage image;
    ReduceImageToPreset(image, 1);
    EXPECT_FALSE(image.IsValid());
}
