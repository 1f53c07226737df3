// The outline text painter on a memory DC: line splitting, measuring in the painter font,
// halo colours, rotated labels inside their measured box, and the DC left as it was.
#include "capture/OutlineTextPainter.h"
#include "tests/support/MetricFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
// Lines shorter than the longest one are padded with blanks, so "one", "two" and "three" all come
// back five characters wide. Empty lines vanish, and a tab is dropped without a blank in its
// place.
TEST(OutlineTextPainter, SplitLines)
{
    struct Case
    {
        std::wstring text;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"a\r\n\r\nbc", {L"a ", L"bc"}},
        {L"a\tb", {L"ab"}},
        {L"", {}},
        {L"\r\n\n", {}},
        {L"one\rtwo\nthree", {L"one  ", L"two  ", L"three"}},
    };
    for (const Case& c : cases)
    {
        // The old entry proves that the output is replaced and not appended to, even for text that
        // gives no lines.
        std::vector<std::wstring> lines{L"stale"};
        COutlineTextPainter::SplitLines(c.text, lines);
        EXPECT_EQ(c.lines, lines) << std::string(c.text.begin(), c.text.end());
    }
}

// A fresh 200 x 200 canvas in mid grey for each test, so that black letters and white or red halo
// pixels both stand out from the background.
class PainterCanvas : public ::testing::Test
{
protected:
    static constexpr int kSize = 200;
    void SetUp() override
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, kSize, kSize);
        // The bitmap the DC came with is kept, because m_bitmap has to be selected out again
        // before it can be deleted.
        m_old = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, kSize, kSize};
        // Grey 128 is at least 127 away from both black and white on every channel, far outside
        // the 0x30 tolerance of a near match, so background is never counted as ink or halo.
        HBRUSH gray = CreateSolidBrush(RGB(128, 128, 128));
        FillRect(m_dc, &all, gray);
        DeleteObject(gray);
        SetBkMode(m_dc, TRANSPARENT);
        // An unlikely text colour, so that a painter which leaves its own colour behind is
        // noticed.
        SetTextColor(m_dc, RGB(9, 8, 7));
    }
    void TearDown() override
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // Box of the pixels of one colour; counts them. Near: within 0x30 on every channel,
    // for the anti-aliased halo.
    RECT Box(COLORREF color, int& count, bool near = false)
    {
        // Starts inside out so that the first match sets all four edges. Without a match it stays
        // {200, 200, 0, 0}, which passes Inside for the boxes used here, so the tests also check a
        // count or an edge.
        RECT r{kSize, kSize, 0, 0};
        count = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (Matches(GetPixel(m_dc, x, y), color, near))
                {
                    ++count;
                    // Right and bottom are exclusive, as usual for a RECT: a lone pixel at (5, 7)
                    // gives {5, 7, 6, 8}.
                    r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                             std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
                }
        return r;
    }
    static bool Matches(COLORREF a, COLORREF b, bool near)
    {
        if (!near)
            return a == b;
        // The channels are widened to int before subtracting, so a negative difference survives
        // until abs. For white, values from 208 to 255 match.
        return std::abs(GetRValue(a) - GetRValue(b)) < 0x30 && std::abs(GetGValue(a) - GetGValue(b)) < 0x30 &&
               std::abs(GetBValue(a) - GetBValue(b)) < 0x30;
    }
    static bool Inside(const RECT& in, const RECT& out)
    {
        return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
    }

    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
};

TEST_F(PainterCanvas, MeasureTextInThePainterFont)
{
    COutlineTextPainter painter;
    EXPECT_EQ(0, painter.MeasureText(m_dc, L"", 16, 0).cx);
    EXPECT_EQ(0, painter.MeasureText(m_dc, L"\r\n", 16, 0).cy);
    // One character serves as the unit, so the test needs no knowledge of the font's real size.
    const SIZE one = painter.MeasureText(m_dc, L"x", 16, 0);
    ASSERT_GT(one.cx, 0);
    const SIZE two = painter.MeasureText(m_dc, L"abc\r\nd", 16, 0);
    EXPECT_EQ(3 * one.cx, two.cx) << "monospaced, padded lines";
    EXPECT_EQ(2 * one.cy, two.cy);
    // Escapement counts tenths of a degree, so 900 is a quarter turn.
    const SIZE rotated = painter.MeasureText(m_dc, L"abc\r\nd", 16, 900);
    EXPECT_EQ(two.cx, rotated.cx) << "extents are those of the unrotated text";
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), GetCurrentObject(m_dc, OBJ_FONT)) << "font restored";
}

TEST_F(PainterCanvas, DrawTextHasAWhiteHaloAndLandsInItsBox)
{
    for (int escapement : {0, 900})
    {
        SCOPED_TRACE(escapement);
        TearDown(); // a fresh canvas for each direction
        SetUp();
        COutlineTextPainter painter;
        const std::wstring text = L"800 x 600";
        const SIZE size = painter.MeasureText(m_dc, text, 16, escapement);
        // Text turned by 90 degrees runs upward from its origin, so it starts near the bottom edge
        // to have room.
        const int x = 30, y = escapement ? 180 : 40;
        painter.DrawText(m_dc, x, y, text, escapement, 16);
        int black = 0, white = 0;
        const RECT ink = Box(RGB(0, 0, 0), black);
        const RECT halo = Box(RGB(255, 255, 255), white, true);
        EXPECT_GT(black, 20);
        EXPECT_GT(white, black) << "the halo surrounds the letters";
        // For the turned text the measured width reaches up from y and the height reaches right
        // from x.
        const RECT cell =
            escapement ? RECT{x, y - size.cx, x + size.cy, y} : RECT{x, y, x + size.cx, y + size.cy};
        EXPECT_TRUE(Inside(ink, cell));
        // The halo may reach one pixel past the measured cell on each side, while the letters may
        // not.
        EXPECT_TRUE(Inside(halo, RECT{cell.left - 1, cell.top - 1, cell.right + 1, cell.bottom + 1}));
        EXPECT_EQ(RGB(9, 8, 7), GetTextColor(m_dc));
        EXPECT_EQ(GetStockObject(SYSTEM_FONT), GetCurrentObject(m_dc, OBJ_FONT));
    }
}

TEST_F(PainterCanvas, MultilineTextHasARedHaloLineBelowLine)
{
    COutlineTextPainter painter;
    const SIZE size = painter.MeasureText(m_dc, L"top\nbottom", 18, 0);
    painter.DrawMultilineText(m_dc, 20, 20, L"top\nbottom", 18);
    int red = 0, black = 0;
    const RECT halo = Box(RGB(255, 0, 0), red);
    const RECT ink = Box(RGB(0, 0, 0), black);
    EXPECT_GT(red, 0);
    EXPECT_TRUE(Inside(ink, RECT{20, 20, 20 + size.cx, 20 + size.cy}));
    // Both lines are equally high, so half the height is where the first one ends.
    EXPECT_GT(ink.bottom, 20 + size.cy / 2) << "the second line is below the first";
    EXPECT_TRUE(Inside(halo, RECT{19, 19, 21 + size.cx, 21 + size.cy}));
    EXPECT_EQ(RGB(9, 8, 7), GetTextColor(m_dc));
}

TEST_F(PainterCanvas, SelectAndRestoreKeepTheDcsFont)
{
    COutlineTextPainter painter;
    HFONT own = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, L"Arial");
    SelectObject(m_dc, own);
    painter.SelectFont(m_dc, 16, 0);
    painter.SelectFont(m_dc, 20, 900); // a second selection replaces the painter font only
    LOGFONTW lf{};
    GetObjectW(GetCurrentObject(m_dc, OBJ_FONT), sizeof lf, &lf);
    EXPECT_EQ(20, lf.lfHeight);
    EXPECT_EQ(900, lf.lfEscapement);
    EXPECT_EQ(600, lf.lfWeight);
    EXPECT_EQ(std::wstring(L"Courier New"), lf.lfFaceName);
    // One call brings back the font from before the first selection, although SelectFont ran
    // twice.
    painter.RestoreFont(m_dc);
    EXPECT_EQ(own, GetCurrentObject(m_dc, OBJ_FONT));
    // GDI objects must not be deleted while selected, so the font is swapped out first.
    SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(own));
}
} // namespace
