/*
 * Checks resampling, cropping, rotating, lighting and drawing of CxImage against results worked
 * out in the tests themselves. Small images with known pixels go through one operation and are
 * read back in screen order with ColorAt, where row 0 is the top. SetPixelColor and the alpha
 * calls count rows from the bottom, so expected coordinates can differ between the two. For
 * bilinear resampling, AxisWeights and SampleAt form a reference in doubles, and Canvas is the
 * buffer that the drawing tests paint into.
 */
#include "tests/platform/cximage/TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

TEST(CxImageTransform, NearestResampleKeepsDepthAndPalette)
{
    // The mono image is 9 x 3, so doubling turns each source pixel into a 2 x 2 block: target (17,
    // 5) must show source (8, 2).
    CxImage img = MakeMono();
    ASSERT_TRUE(img.Resample(18, 6, CXIMAGE_RESAMPLE_NEAREST));
    EXPECT_EQ(img.GetWidth(), 18u);
    EXPECT_EQ(img.GetHeight(), 6u);
    EXPECT_EQ(img.GetBpp(), 1u);
    for (long y = 0; y < 6; ++y)
        for (long x = 0; x < 18; ++x)
            EXPECT_EQ(ColorAt(img, x, y).r == 0, MonoIsBlack(x / 2, y / 2)) << x << "," << y;
}

TEST(CxImageTransform, BilinearShrinkAveragesTheCoveredArea)
{
    // A 1-pixel checkerboard shrunk by two is uniform grey, not a pick of one phase.
    CxImage img;
    img.Create(8, 8, 24);
    for (long y = 0; y < 8; ++y)
        for (long x = 0; x < 8; ++x)
            img.SetPixelColor(x, y, (x + y) % 2 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0});
    CxImage out;
    ASSERT_TRUE(img.Resample(4, 4, CXIMAGE_RESAMPLE_BILINEAR, &out));
    EXPECT_EQ(img.GetWidth(), 8u) << "the source stays when a target is given";
    // Each target pixel covers two white and two black ones, a mean of 127.5; the tolerance admits
    // 127 as well as 128.
    for (long y = 0; y < 4; ++y)
        for (long x = 0; x < 4; ++x)
            EXPECT_NEAR(ColorAt(out, x, y).r, 128, 1);
}

namespace
{
// The weights of the source samples for one target sample along an axis, as doubles: the
// covered share of each source sample when shrinking, the two nearest blended when enlarging.
std::vector<double> AxisWeights(long src, long dst, long i)
{
    // The weights add up to 1 in both branches. Shrinking 5 samples to 2 gives a scale of 2.5:
    // target 0 spans 0 to 2.5 and takes weights 0.4, 0.4 and 0.2, and target 1 takes the other
    // half of sample 2.
    std::vector<double> w(static_cast<size_t>(src), 0.0);
    const double scale = double(src) / double(dst);
    if (scale > 1.0)
        for (long j = 0; j < src; ++j)
            w[size_t(j)] =
                std::max(0.0, std::min((i + 1) * scale, j + 1.0) - std::max(i * scale, double(j))) / scale;
    else
    {
        // Pixel centres lie at half positions. Enlarging 2 to 8, target 3 has its centre at 3.5 *
        // 0.25 - 0.5 = 0.375 and blends 0.625 of sample 0 with 0.375 of sample 1.
        const double centre = (i + 0.5) * scale - 0.5;
        // Near the start the centre is negative, -0.375 for target 0 of that example. A plain cast
        // would round it to 0 and give weights of 1.375 and -0.375.
        const long j0 = static_cast<long>(std::floor(centre));
        const double f = centre - j0;
        // Beyond either end both neighbours clamp to the same sample, so the shares must be added:
        // 0.375 + 0.625 gives sample 0 its full weight.
        w[size_t(std::clamp(j0, 0L, src - 1))] += 1.0 - f;
        w[size_t(std::clamp(j0 + 1, 0L, src - 1))] += f;
    }
    return w;
}

BYTE SampleAt(long x, long y, int channel)
{
    // A fixed formula lets the check recompute source samples instead of reading them back. Sample
    // (2, 1) of channel 1 is 74 + 101 + 59 + 26 = 260, stored as 4.
    return static_cast<BYTE>((x * 37 + y * 101 + channel * 59 + x * y * 13) % 256);
}
} // namespace

TEST(CxImageTransform, BilinearResampleGivesTheWeightedMeanAtAnyRatio)
{
    // Ratios that do not divide, each axis shrunk, kept or enlarged, with and without alpha:
    // every target sample is the weighted mean of its source samples. The large pictures are
    // shrunk in bands on several processors, and the rows along the bands' edges must come
    // out as the rest.
    struct Case
    {
        long w, h, newW, newH;
        DWORD bpp;
        bool alpha;
    };
    const Case cases[] = {
        {37, 29, 10, 7, 24, false},       {37, 29, 10, 7, 32, false},     {23, 31, 9, 31, 24, true},
        {40, 13, 7, 1, 24, false},        {5, 40, 11, 6, 24, true},       {30, 4, 7, 9, 24, true},
        {2048, 1030, 150, 84, 24, false}, {2100, 1000, 97, 61, 32, true},
    };
    for (const Case& c : cases)
    {
        CxImage img;
        ASSERT_TRUE(img.Create(DWORD(c.w), DWORD(c.h), c.bpp));
        if (c.alpha)
            img.AlphaCreate();
        for (long y = 0; y < c.h; ++y)
            for (long x = 0; x < c.w; ++x)
            {
                img.SetPixelColor(x, y, RGBQUAD{SampleAt(x, y, 0), SampleAt(x, y, 1), SampleAt(x, y, 2), 0});
                if (c.alpha)
                    img.AlphaSet(x, y, SampleAt(x, y, 3));
            }
        CxImage out;
        ASSERT_TRUE(img.Resample(c.newW, c.newH, CXIMAGE_RESAMPLE_BILINEAR, &out));
        ASSERT_EQ(out.GetWidth(), DWORD(c.newW));
        ASSERT_EQ(out.GetHeight(), DWORD(c.newH));
        // Each target sample's weights, and the range of source samples they cover.
        const auto axis = [](long src, long dst)
        {
            std::vector<std::pair<std::vector<double>, std::pair<long, long>>> all;
            for (long i = 0; i < dst; ++i)
            {
                std::vector<double> w = AxisWeights(src, dst, i);
                // Trimming zero weights at both ends leaves about 14 of 2048 columns per target
                // pixel; otherwise the sums below would run over the whole source each time.
                long first = 0, end = src;
                while (first < end && w[size_t(first)] == 0)
                    ++first;
                while (end > first && w[size_t(end - 1)] == 0)
                    --end;
                all.push_back({std::move(w), {first, end}});
            }
            return all;
        };
        const auto across = axis(c.w, c.newW), down = axis(c.h, c.newH);
        for (long ty = 0; ty < c.newH; ++ty)
        {
            const auto& [wy, rows] = down[size_t(ty)];
            for (long tx = 0; tx < c.newW; ++tx)
            {
                const auto& [wx, columns] = across[size_t(tx)];
                double mean[4] = {0, 0, 0, 0};
                for (long y = rows.first; y < rows.second; ++y)
                    for (long x = columns.first; x < columns.second; ++x)
                        for (int ch = 0; ch < 4; ++ch)
                            mean[ch] += wy[size_t(y)] * wx[size_t(x)] * SampleAt(x, y, ch);
                const RGBQUAD got = out.GetPixelColor(tx, ty);
                const BYTE samples[4] = {got.rgbBlue, got.rgbGreen, got.rgbRed,
                                         c.alpha ? out.AlphaGet(tx, ty) : BYTE(0)};
                // Rounding an exact mean to a byte errs by at most 0.5, and 0.01 is left for
                // arithmetic differences. Truncation could err by nearly 1.
                for (int ch = 0; ch < (c.alpha ? 4 : 3); ++ch)
                    EXPECT_NEAR(samples[ch], mean[ch], 0.51)
                        << c.w << "x" << c.h << " to " << c.newW << "x" << c.newH << " at " << tx << "," << ty
                        << " channel " << ch;
            }
        }
    }
}

TEST(CxImageTransform, BilinearEnlargeInterpolatesAndKeepsEdges)
{
    CxImage img;
    img.Create(2, 1, 24);
    img.SetPixelColor(0, 0, RGBQUAD{0, 0, 0, 0});
    img.SetPixelColor(1, 0, RGBQUAD{200, 200, 200, 0});
    img.AlphaCreate();
    ASSERT_TRUE(img.Resample(8, 1));
    EXPECT_EQ(img.GetBpp(), 24u);
    // Targets 0 and 7 have their centres at -0.375 and 1.375, outside both source centres, so the
    // edge colours must come out unmixed.
    EXPECT_EQ(ColorAt(img, 0, 0).r, 0);
    EXPECT_EQ(ColorAt(img, 7, 0).r, 200);
    for (long x = 1; x < 8; ++x)
        EXPECT_GE(ColorAt(img, x, 0).r, ColorAt(img, x - 1, 0).r);
    EXPECT_EQ(img.AlphaGet(3, 0), 255);
}

TEST(CxImageTransform, ResampleOfAPaletteImageGivesColour)
{
    CxImage img = MakeColour24();
    img.DecreaseBpp(8, false);
    ASSERT_TRUE(img.Resample(8, 6));
    EXPECT_EQ(img.GetBpp(), 24u);
    EXPECT_EQ(ColorAt(img, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_FALSE(img.Resample(0, 5));
}

TEST(CxImageTransform, CropTakesScreenOrderRectangles)
{
    CxImage img = MakeColour24();
    img.AlphaCreate();
    // Row 1 from the bottom is also row 1 from the top in this 3-row image. It becomes the top of
    // the 2-row crop, which is again 1 from the bottom.
    img.AlphaSet(1, 1, 9); // screen (1, 1)
    CxImage out;
    ASSERT_TRUE(img.Crop(1, 1, 3, 3, &out));
    EXPECT_EQ(out.GetWidth(), 2u);
    EXPECT_EQ(out.GetHeight(), 2u);
    EXPECT_EQ(ColorAt(out, 0, 0), kColour[1][1]);
    EXPECT_EQ(ColorAt(out, 1, 1), kColour[2][2]);
    EXPECT_EQ(out.AlphaGet(0, 1), 9);
    // Clipped to the image; nothing left fails.
    RECT r{2, -5, 100, 1};
    ASSERT_TRUE(img.Crop(r, &out));
    EXPECT_EQ(out.GetWidth(), 2u);
    EXPECT_EQ(out.GetHeight(), 1u);
    EXPECT_EQ(ColorAt(out, 1, 0), kColour[0][3]);
    EXPECT_FALSE(img.Crop(4, 0, 9, 3, &out));
    // Low depths crop bit by bit.
    CxImage mono = MakeMono();
    // The crop starts at bit 3 of a row, so copying whole bytes would shift the picture.
    ASSERT_TRUE(mono.Crop(3, 1, 8, 3));
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 5; ++x)
            EXPECT_EQ(ColorAt(mono, x, y).r == 0, MonoIsBlack(x + 3, y + 1));
}

TEST(CxImageTransform, RotateAndLight)
{
    CxImage img = MakeColour24();
    ASSERT_TRUE(img.Rotate180());
    EXPECT_EQ(ColorAt(img, 0, 0), kColour[2][3]);
    EXPECT_EQ(ColorAt(img, 3, 2), kColour[0][0]);
    CxImage mono = MakeMono();
    // Nine one-bit pixels do not fill their bytes, so reversing whole bytes would bring padding
    // bits into the picture.
    ASSERT_TRUE(mono.Rotate180());
    EXPECT_EQ(ColorAt(mono, 8, 2).r == 0, MonoIsBlack(0, 0));
    ASSERT_TRUE(img.Light(-100, -100));
    for (long x = 0; x < 4; ++x)
        EXPECT_EQ(ColorAt(img, x, 1), (Rgb{28, 28, 28})) << "flat and dark";
}

namespace
{
struct Canvas
{
    long w, h;
    std::vector<BYTE> px;
    Canvas(long width, long height, BYTE fill) : w(width), h(height), px(size_t(width * height * 4), fill) {}
    // The target points into px, so the canvas must outlive it and px must not be resized
    // meanwhile.
    CxDrawTarget Target() { return CxDrawTarget{px.data(), w, h, w * 4}; }
    Rgb At(long x, long y) const
    {
        const BYTE* p = &px[size_t((y * w + x) * 4)];
        return Rgb{p[2], p[1], p[0]};
    }
};
} // namespace

TEST(CxImageTransform, DrawStretchesClipsAndBlends)
{
    CxImage img = MakeColour24();
    Canvas c(10, 8, 0x40);
    // Stretching 4 x 3 to 8 x 6 gives 2 x 2 blocks from (1, 1) on: (8, 6) shows column 7 / 2 = 3
    // and row 5 / 2 = 2.
    ASSERT_TRUE(img.Draw(c.Target(), 1, 1, 8, 6));
    EXPECT_EQ(c.At(0, 0), (Rgb{0x40, 0x40, 0x40})) << "outside untouched";
    EXPECT_EQ(c.At(1, 1), kColour[0][0]);
    EXPECT_EQ(c.At(2, 2), kColour[0][0]);
    EXPECT_EQ(c.At(8, 6), kColour[2][3]);
    EXPECT_EQ(c.At(9, 7), (Rgb{0x40, 0x40, 0x40}));
    EXPECT_EQ(c.px[(1 * 10 + 1) * 4 + 3], 0x40) << "the fourth byte is left alone";

    Canvas clipped(10, 8, 0);
    RECT clip{0, 0, 3, 3};
    // A size of -1 keeps the image's own size. Target (2, 2) is within the clip but would need
    // source row 3 of an image with 3 rows, so it stays black.
    img.Draw(clipped.Target(), -1, -1, -1, -1, &clip);
    EXPECT_EQ(clipped.At(0, 0), kColour[1][1]);
    EXPECT_EQ(clipped.At(2, 1), kColour[2][3]);
    EXPECT_EQ(clipped.At(2, 2), (Rgb{0, 0, 0})) << "outside the image";

    img.AlphaCreate();
    img.AlphaSet(128);
    Canvas blended(4, 3, 0);
    img.Draw(blended.Target(), 0, 0);
    EXPECT_EQ(blended.At(3, 0), (Rgb{128, 128, 128}));

    // Bottom-up buffers: the top row is the last row in memory.
    CxImage solid;
    solid.Create(2, 2, 24);
    solid.SetPixelColor(0, 1, RGBQUAD{0, 0, 255, 0}); // top left red
    Canvas up(2, 2, 0);
    // The pointer names the top row, which starts at byte 8, and the stride of -8 leads back to
    // byte 0 for the row below. Canvas::At counts rows in memory order, hence (0, 1) below.
    CxDrawTarget t{up.px.data() + 8, 2, 2, -8};
    solid.Draw(t, 0, 0);
    EXPECT_EQ(up.At(0, 1), (Rgb{255, 0, 0}));
}

// At the image's own size, at every depth and wherever it lands (partly outside, clipped):
// each target pixel is the image's pixel beneath it, and nothing else changes.
TEST(CxImageTransform, UnscaledDrawCopiesThePixelsBeneath)
{
    CxImage colour = MakeColour24();
    CxImage colour32(colour), palette(colour), mono(colour);
    ASSERT_TRUE(colour32.IncreaseBpp(32));
    ASSERT_TRUE(palette.DecreaseBpp(8, false));
    ASSERT_TRUE(mono.DecreaseBpp(1, false));
    const CxImage* images[] = {&colour, &colour32, &palette, &mono};
    const RECT clip{1, 0, 5, 3};
    // On the 6 x 5 canvas, (-2, -1) cuts the image at the left and top, (4, 3) leaves 2 x 2 pixels
    // of it, and the clip drops its last row.
    const struct
    {
        long x, y;
        const RECT* clip;
    } places[] = {{0, 0, nullptr}, {2, 1, nullptr}, {-2, -1, nullptr}, {4, 3, nullptr}, {1, 1, &clip}};
    for (const CxImage* img : images)
        for (const auto& at : places)
        {
            Canvas c(6, 5, 0x40);
            ASSERT_TRUE(img->Draw(c.Target(), at.x, at.y, -1, -1, at.clip));
            for (long y = 0; y < c.h; ++y)
                for (long x = 0; x < c.w; ++x)
                {
                    const long ix = x - at.x, iy = y - at.y;
                    const bool shown = ix >= 0 && iy >= 0 && ix < 4 && iy < 3 &&
                                       (!at.clip || (x >= at.clip->left && x < at.clip->right &&
                                                     y >= at.clip->top && y < at.clip->bottom));
                    const Rgb want = shown ? ColorAt(*img, ix, iy) : Rgb{0x40, 0x40, 0x40};
                    EXPECT_EQ(c.At(x, y), want)
                        << img->GetBpp() << " bits at " << at.x << "," << at.y << ", pixel " << x << "," << y;
                    EXPECT_EQ(c.px[size_t((y * c.w + x) * 4 + 3)], 0x40) << "the fourth byte is left alone";
                }
        }
}

TEST(CxImageTransform, SmoothDrawBlendsNeighbours)
{
    CxImage img;
    img.Create(2, 1, 24);
    // The first pixel is left as Create makes it, and the check of column 0 counts on black.
    img.SetPixelColor(1, 0, RGBQUAD{255, 255, 255, 0});
    Canvas c(8, 1, 0);
    img.Draw(c.Target(), 0, 0, 8, 1, nullptr, true);
    EXPECT_EQ(c.At(0, 0).r, 0);
    EXPECT_EQ(c.At(7, 0).r, 255);
    EXPECT_GT(c.At(4, 0).r, 0);
    EXPECT_LT(c.At(3, 0).r, 255);
}
