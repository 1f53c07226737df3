#include "capture/StitchedRows.h"

#include "capture/ScrollCapture.h"

#include <gtest/gtest.h>

namespace
{
// Pixel (x, y from the top) of picture number n.
uint32_t Pixel(int n, int x, int y)
{
    return ((uint32_t(n) << 20) ^ (uint32_t(y) << 8) ^ ((uint32_t(x) * 2654435761u) >> 8)) & 0xFFFFFFu;
}

void Paint(CxImage& image, int n, int firstRow = 0)
{
    const int h = int(image.GetHeight());
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(image.GetBits(DWORD(h - 1 - y)));
        for (int x = 0; x < int(image.GetWidth()); ++x)
            row[x] = Pixel(n, x, firstRow + y);
    }
}

uint32_t At(const CxImage& image, int x, int y)
{
    return reinterpret_cast<const uint32_t*>(image.GetBits(DWORD(int(image.GetHeight()) - 1 - y)))[x];
}
} // namespace

TEST(StitchedRows, RowsGoOneBelowTheOtherAndWhatNoPictureCoversIsBlack)
{
    // A grab read straight from the screen (rows from the top down) and a bottom-up one.
    CxImage topDown, bottomUp, paletted;
    const size_t bytes = CxImage::DibSizeOver(3, 4);
    ASSERT_TRUE(
        topDown.CreateOver(3, 4, CxImageMemory{new BYTE[bytes], bytes, [](BYTE* own) { delete[] own; }}));
    ASSERT_TRUE(bottomUp.Create(2, 3, 32));
    ASSERT_TRUE(paletted.Create(3, 2, 8));
    Paint(topDown, 1);
    Paint(bottomUp, 2);

    CStitchedRows empty(3);
    CxImage out;
    EXPECT_FALSE(empty.Take(out)) << "nothing stitched yet";
    CStitchedRows stitched(3);
    stitched.Append(&topDown, 0, 4);
    // The first frame loses its last rows, which the next ones write over.
    stitched.Cut(3);
    stitched.Cut(7);
    EXPECT_EQ(stitched.Height(), 3);
    stitched.Append(&bottomUp, 1, 3); // narrower, and a row past its picture
    stitched.Append(nullptr, 0, 1);
    stitched.Append(&paletted, 0, 1);
    ASSERT_TRUE(stitched.Take(out));
    ASSERT_EQ(out.GetWidth(), 3u);
    ASSERT_EQ(out.GetHeight(), 8u);
    EXPECT_EQ(out.GetBpp(), 32u);
    EXPECT_TRUE(out.IsTopDown());
    const uint32_t black = 0;
    const uint32_t expected[8][3] = {
        {Pixel(1, 0, 0), Pixel(1, 1, 0), Pixel(1, 2, 0)},
        {Pixel(1, 0, 1), Pixel(1, 1, 1), Pixel(1, 2, 1)},
        {Pixel(1, 0, 2), Pixel(1, 1, 2), Pixel(1, 2, 2)},
        {Pixel(2, 0, 1), Pixel(2, 1, 1), black},
        {Pixel(2, 0, 2), Pixel(2, 1, 2), black},
        {black, black, black},
        {black, black, black},
        {black, black, black},
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(out, x, y), expected[y][x]) << "x " << x << " y " << y;
    EXPECT_EQ(stitched.Height(), 0);
    CxImage again;
    EXPECT_FALSE(stitched.Take(again));
    EXPECT_FALSE(again.IsValid());
}

TEST(StitchedRows, EveryByteOfATallPictureStaysWhileThePagesAheadAreTouched)
{
    // Much taller than what is touched ahead, in steps of a terminal's notch.
    constexpr int kWidth = 1000, kStep = 21, kSteps = 900;
    CxImage strip;
    ASSERT_TRUE(strip.Create(kWidth, kStep, 32));
    CStitchedRows stitched(kWidth);
    for (int step = 0; step < kSteps; ++step)
    {
        Paint(strip, 3, step * kStep);
        stitched.Append(&strip, 0, kStep);
    }
    CxImage out;
    ASSERT_TRUE(stitched.Take(out));
    ASSERT_EQ(out.GetHeight(), DWORD(kStep * kSteps));
    int wrong = 0;
    for (int y = 0; y < kStep * kSteps; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (At(out, x, y) != Pixel(3, x, y) && ++wrong < 5)
                ADD_FAILURE() << "x " << x << " y " << y;
    EXPECT_EQ(wrong, 0);
}

TEST(StitchedRows, RowsPastTheTallestPictureAreDropped)
{
    CxImage strip;
    ASSERT_TRUE(strip.Create(2, 1000, 32));
    Paint(strip, 4);
    CStitchedRows stitched(2);
    for (int i = 0; i < 70; ++i)
        stitched.Append(&strip, 0, 1000);
    EXPECT_EQ(stitched.Height(), kMaxComposedRows);
    CxImage out;
    ASSERT_TRUE(stitched.Take(out));
    EXPECT_EQ(out.GetHeight(), DWORD(kMaxComposedRows));
    EXPECT_EQ(At(out, 1, kMaxComposedRows - 1), Pixel(4, 1, (kMaxComposedRows - 1) % 1000));
    EXPECT_EQ(CStitchedRows(0).Height(), 0);
}

// Filled columns take their colour in the rows asked for only, also where the range reaches
// past the rows stitched; columns past the lists' ends stay as they were.
TEST(StitchedRows, FilledColumnsTakeTheirColourInTheRowsAskedFor)
{
    CxImage strip;
    ASSERT_TRUE(strip.Create(4, 5, 32));
    Paint(strip, 3);
    CStitchedRows stitched(4);
    stitched.Append(&strip, 0, 5);
    const std::vector<bool> columns{true, false, true};
    const std::vector<uint32_t> colours{0x112233, 0x445566, 0x778899};
    stitched.FillColumns(2, 9, columns, colours);
    stitched.FillColumns(-3, 4, columns, {0xABCDEF, 0, 0xABCDEF});
    CxImage out;
    ASSERT_TRUE(stitched.Take(out));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
        {
            uint32_t expected = Pixel(3, x, y);
            if (y == 0 && (x == 0 || x == 2))
                expected = 0xABCDEF;
            else if (y >= 2 && x == 0)
                expected = 0x112233;
            else if (y >= 2 && x == 2)
                expected = 0x778899;
            EXPECT_EQ(At(out, x, y), expected) << "x " << x << " y " << y;
        }
}

// A strip read while the window was still drawing it (picture 4: rows 2..4 of the stitched
// picture) is taken again from a later picture (5), where it lies from row 1: rows past the
// picture stitched so far and past the later picture stay, and so does column 1 in the rows
// where the later picture shows a marker of ours there instead of the window's pixel.
TEST(StitchedRows, RowsTakenAgainComeFromTheLaterPictureButForTheKeptColumn)
{
    CxImage first, torn, later;
    ASSERT_TRUE(first.Create(3, 2, 32));
    ASSERT_TRUE(torn.Create(3, 3, 32));
    ASSERT_TRUE(later.Create(3, 3, 32));
    Paint(first, 1);
    Paint(torn, 4);
    Paint(later, 5);
    CStitchedRows stitched(3);
    stitched.Append(&first, 0, 2);
    stitched.Append(&torn, 0, 3);
    stitched.Retake(2, later, 1, 4, 1, {true, false, false, true});
    CxImage out;
    ASSERT_TRUE(stitched.Take(out));
    ASSERT_EQ(out.GetHeight(), 5u);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 3; ++x)
        {
            uint32_t expected = y < 2 ? Pixel(1, x, y) : Pixel(5, x, y - 1);
            if (y == 4 || (y == 2 && x == 1))
                expected = Pixel(4, x, y - 2);
            EXPECT_EQ(At(out, x, y), expected) << "x " << x << " y " << y;
        }
}
