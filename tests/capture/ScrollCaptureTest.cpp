/*
 * Checks the parts of the scrolling capture that need no window to scroll: reading the settle
 * delay from the options, making a screen bitmap at a height that may be lowered, and stacking
 * pieces of pictures into one. Each test stands alone. The bitmap test asks for creation failures
 * in advance and takes the request back after every case, so that none is left for later calls.
 */
#include "capture/ScrollCapture.h"

#include "framework/ProgramOptions.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace
{
class DelayOptions : public CProgramOptions
{
public:
    explicit DelayOptions(const wchar_t* delay) : CProgramOptions(false), m_delay(delay) {}
    _variant_t GetValue(LPCWSTR path, bool) override
    {
        // Only the exact delay path gets the text under test; every other option reads as empty.
        return std::wstring(path) == L"//ToolOptions/HidedSection/ScrollCaptureDelay" ? _variant_t(m_delay)
                                                                                      : _variant_t(L"");
    }

private:
    // Only the pointer is kept, so the text must outlive the options; the cases pass string
    // literals.
    const wchar_t* m_delay;
};
} // namespace

TEST(ScrollCapture, SettleDelayIsAtMostFiveSecondsAndBadTextIsNone)
{
    // A number over the limit is cut to 5000, but one too long for 32 bits counts as bad text and
    // gives 0, as does a number with letters after it.
    const struct
    {
        const wchar_t* text;
        DWORD delay;
    } cases[] = {
        {L"200", 200}, {L"7000", 5000}, {L"5000", 5000}, {L"abc", 0},         {L"", 0},
        {L"-5", 0},    {L"12ms", 0},    {L"0", 0},       {L"99999999999", 0},
    };
    for (const auto& c : cases)
    {
        DelayOptions options(c.text);
        ScrollCapture capture(&options);
        EXPECT_EQ(capture.ScrollDelay(), c.delay) << "\"" << c.text << "\"";
    }
}

TEST(ScrollCapture, ScreenBitmapsAreCappedAndRetriedLower)
{
    ScreenCompatibleDC dc;
    ASSERT_NE(static_cast<HDC>(dc), nullptr);
    const struct
    {
        const char* what;
        int width, height, failures, expected;
    } cases[] = {
        {"made at once", 100, 1000, 0, 1000},
        // A hundredth less per failure: 1000, 990, 981.
        {"two failures", 100, 1000, 2, 981},
        // Below 100 rows a hundredth is 0: one row less per try.
        {"low bitmaps lose a row a try", 100, 50, 3, 47},
        {"no width", 0, 100, 0, 0},
        {"no height", 100, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        snap::FailNextGdiCreation(snap::GdiCreation::CompatibleBitmap, c.failures);
        // Goes in as the wanted height and comes back as the height really made.
        int height = c.height;
        HBITMAP bitmap = CreateScreenBitmap(dc, c.width, height);
        snap::FailNextGdiCreation(snap::GdiCreation::CompatibleBitmap, 0);
        // An expected height of 0 stands for no bitmap at all.
        EXPECT_EQ(bitmap != nullptr, c.expected > 0) << c.what;
        if (c.expected > 0)
        {
            EXPECT_EQ(height, c.expected) << c.what;
        }
        if (bitmap)
            DeleteObject(bitmap);
    }
    // Above 65500 rows the height starts at 65500; GDI's side limit then lowers it further.
    int height = 70000;
    HBITMAP tall = CreateScreenBitmap(dc, 4, height);
    ASSERT_NE(tall, nullptr);
    EXPECT_LE(height, std::min(kMaxComposedRows, kGdiMaxBitmapSide));
    // A try takes off at most a hundredth, so the first height within the limit is still above 99
    // hundredths of it.
    EXPECT_GT(height, kGdiMaxBitmapSide * 99 / 100);
    DeleteObject(tall);
}

namespace
{
// Pixel (x, y from the top) of picture number n.
COLORREF PartPixel(int n, int x, int y)
{
    // Red tells picture and column, green the row: picture 2 at (1, 2) gives RGB(81, 12, 7). Blue
    // is never 0, so no painted pixel passes for the black filling.
    return RGB(40 * n + x, 10 + y, 7);
}

void Paint(CxImage& image, int n)
{
    const long h = long(image.GetHeight());
    // CxImage counts rows from the bottom, hence the flip.
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < long(image.GetWidth()); ++x)
            image.SetPixelColor(x, h - 1 - y, PartPixel(n, int(x), int(y)));
}
} // namespace

TEST(ScrollCapture, StackedPartsAreCopiedRowByRowAndTheRestIsBlack)
{
    // A grab read straight from the screen (rows from the top down) and a bottom-up one.
    CxImage topDown, bottomUp;
    const size_t bytes = CxImage::DibSizeOver(3, 4);
    ASSERT_TRUE(
        topDown.CreateOver(3, 4, CxImageMemory{new BYTE[bytes], bytes, [](BYTE* own) { delete[] own; }}));
    ASSERT_TRUE(bottomUp.Create(2, 3, 32));
    Paint(topDown, 1);
    Paint(bottomUp, 2);
    // Picture, first row from the top, number of rows, width: 2 + 3 + 1 rows make the height of 6.
    // The second part asks for rows 1 to 3 of a picture that ends at row 2, so its last row stays
    // black, as does the row without a picture.
    const std::vector<StackedPart> parts = {
        {&topDown, 1, 2, 3},
        // Narrower, and a row past its picture.
        {&bottomUp, 1, 3, 2},
        {nullptr, 0, 1, 3},
    };
    CxImage out;
    ASSERT_TRUE(StackImages(parts, 3, out));
    ASSERT_EQ(out.GetWidth(), 3u);
    ASSERT_EQ(out.GetHeight(), 6u);
    EXPECT_EQ(out.GetBpp(), 32u);
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF expected[6][3] = {
        {PartPixel(1, 0, 1), PartPixel(1, 1, 1), PartPixel(1, 2, 1)},
        {PartPixel(1, 0, 2), PartPixel(1, 1, 2), PartPixel(1, 2, 2)},
        {PartPixel(2, 0, 1), PartPixel(2, 1, 1), black},
        {PartPixel(2, 0, 2), PartPixel(2, 1, 2), black},
        {black, black, black},
        {black, black, black},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const RGBQUAD c = out.GetPixelColor(x, 5 - y, false);
            EXPECT_EQ(RGB(c.rgbRed, c.rgbGreen, c.rgbBlue), expected[y][x]) << "x " << x << " y " << y;
            EXPECT_EQ(c.rgbReserved, 0) << "x " << x << " y " << y;
        }
    CxImage none;
    EXPECT_FALSE(StackImages({}, 3, none));
    EXPECT_FALSE(StackImages(parts, 0, none));
}
