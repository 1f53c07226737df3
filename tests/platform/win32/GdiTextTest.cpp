// Text on memory DCs through fontconfig and FreeType, with the Liberation fonts and the
// metric aliases that map "Courier New" and "Arial" to them (MetricFonts.h).
#include "platform/win32/gdi/GdiFont.h"
#include "tests/support/MetricFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace
{
// Each test gets its own white 300 by 300 memory DC. A test picks a font with UseFont, measures or
// draws, then reads the result back through Ink or GetPixel. The background mode starts as
// TRANSPARENT, so only glyph pixels count as ink unless a test switches it.
class TextCanvas : public ::testing::Test
{
protected:
    static constexpr int kWidth = 300, kHeight = 300;
    void SetUp() override
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, kWidth, kHeight);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        RECT all{0, 0, kWidth, kHeight};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetBkMode(m_dc, TRANSPARENT);
    }
    void TearDown() override
    {
        // GDI objects must not be deleted while selected, so the font and then the bitmap are
        // swapped out first. A test that never called UseFont has no m_oldFont, and the stock font
        // is selected instead.
        SelectObject(m_dc, m_oldFont ? m_oldFont : GetStockObject(SYSTEM_FONT));
        if (m_font)
            DeleteObject(m_font);
        SelectObject(m_dc, m_oldBitmap);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    // A positive height asks for the cell height, a negative one for the em height. The escapement
    // is in tenths of a degree and is passed as the orientation too, so glyphs turn with their
    // line. May be called repeatedly in one test.
    void UseFont(const wchar_t* face, int height, int escapement = 0, int weight = FW_NORMAL)
    {
        HFONT font =
            CreateFontW(height, 0, escapement, escapement, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
        ASSERT_TRUE(font);
        HGDIOBJ previous = SelectObject(m_dc, font);
        // Only the first call sees the DC's original font, which TearDown puts back. On later
        // calls the previous font is m_font, deleted below now that the new one is selected.
        if (!m_oldFont)
            m_oldFont = previous;
        if (m_font)
            DeleteObject(m_font);
        m_font = font;
    }
    // The box of every pixel that is not white; empty when none is.
    RECT Ink()
    {
        // Starts inside out so that the first inked pixel sets all four sides. Right and bottom
        // are exclusive: one pixel at (5, 7) gives {5, 7, 6, 8}. A blank canvas returns {300, 300,
        // 0, 0}.
        RECT r{kWidth, kHeight, 0, 0};
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (GetPixel(m_dc, x, y) != RGB(255, 255, 255))
                {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
    void Clear()
    {
        RECT all{0, 0, kWidth, kHeight};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    static bool Inside(const RECT& inner, const RECT& outer)
    {
        // The last two conditions turn down an empty inner box, so a blank canvas fails the check
        // instead of passing as contained.
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
    }

    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HGDIOBJ m_oldFont = nullptr;
    HFONT m_font = nullptr;
};

TEST_F(TextCanvas, FaceNamesResolveToMetricCompatibleFonts)
{
    UseFont(L"Courier New", 20);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(m_dc, &tm));
    // Liberation Mono: win ascent 1705, descent 615 of 2048 units; a 20-pixel cell.
    EXPECT_EQ(20, tm.tmHeight);
    // The 2320 units of ascent and descent share 20 pixels: 1705 * 20 / 2320 = 14.7, rounded to
    // 15, and 615 * 20 / 2320 = 5.3, rounded to 5.
    EXPECT_EQ(15, tm.tmAscent);
    EXPECT_EQ(5, tm.tmDescent);
    // The flag's sense is the reverse of its name: the bit is set for variable pitch and clear for
    // fixed pitch.
    EXPECT_EQ(0, tm.tmPitchAndFamily & TMPF_FIXED_PITCH) << "a fixed-pitch font";
    SIZE one{}, four{};
    ASSERT_TRUE(GetTextExtentPoint32W(m_dc, L"W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32W(m_dc, L"i.Wm", 4, &four));
    EXPECT_EQ(4 * one.cx, four.cx);
    EXPECT_EQ(20, four.cy);

    UseFont(L"Arial", -16);
    ASSERT_TRUE(GetTextMetricsW(m_dc, &tm));
    EXPECT_EQ(18, tm.tmHeight); // em 16 plus internal leading
    // Cell height less internal leading gives the em that the negative height asked for: 18 - 2 =
    // 16.
    EXPECT_EQ(2, tm.tmInternalLeading);
    SIZE narrow{}, wide{};
    GetTextExtentPoint32W(m_dc, L"iiii", 4, &narrow);
    GetTextExtentPoint32W(m_dc, L"WWWW", 4, &wide);
    EXPECT_LT(narrow.cx, wide.cx) << "a proportional font";
}

TEST_F(TextCanvas, UnrotatedAndRotatedTextLandInsideTheMeasuredExtent)
{
    struct Case
    {
        int escapement;
        const wchar_t* text;
    } cases[] = {{0, L"Wg|Qy 123"}, {900, L"Wg|Qy 123"}, {0, L"1280 x 1024"}, {900, L"1280 x 1024"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.escapement);
        // The cases share one canvas; ink left by the previous case would widen the box that Ink
        // returns.
        Clear();
        UseFont(L"Courier New", -18, c.escapement, 600);
        SIZE extent{};
        const int n = static_cast<int>(std::wcslen(c.text));
        // The extent is measured along the line, not along the canvas axes: cx is the line's
        // length at 90 degrees too, which is why the cell below swaps cx and cy.
        ASSERT_TRUE(GetTextExtentPoint32W(m_dc, c.text, n, &extent));
        SetTextColor(m_dc, RGB(0, 0, 0));
        const int x = 40, y = 250;
        ASSERT_TRUE(TextOutW(m_dc, x, y, c.text, n));
        const RECT ink = Ink();
        // Unrotated the cell lies right of and below (x, y); at 90 degrees it runs upwards
        // from (x, y) with the glyphs' tops to the left.
        const RECT cell = c.escapement == 0 ? RECT{x, y, x + extent.cx, y + extent.cy}
                                            : RECT{x, y - extent.cx, x + extent.cy, y};
        EXPECT_TRUE(Inside(ink, cell))
            << "ink " << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom << " cell "
            << cell.left << "," << cell.top << "," << cell.right << "," << cell.bottom;
        // The ink fills most of the line's length.
        if (c.escapement == 0)
            EXPECT_GT(ink.right - ink.left, extent.cx * 3 / 4);
        else
            EXPECT_GT(ink.bottom - ink.top, extent.cx * 3 / 4);
    }
}

TEST_F(TextCanvas, OpaqueModeFillsTheCellAndTextTakesItsColour)
{
    UseFont(L"Arial", 20);
    SetBkMode(m_dc, OPAQUE);
    SetBkColor(m_dc, RGB(0, 0, 255));
    SetTextColor(m_dc, RGB(255, 0, 0));
    SIZE extent{};
    GetTextExtentPoint32W(m_dc, L"H", 1, &extent);
    TextOutW(m_dc, 10, 10, L"H", 1);
    // The filled cell is half-open like a RECT: its first and last pixels are blue, and the column
    // at 10 + cx is still white.
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(m_dc, 10, 10));
    EXPECT_EQ(RGB(0, 0, 255), GetPixel(m_dc, 10 + extent.cx - 1, 10 + extent.cy - 1));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(m_dc, 10 + extent.cx, 10));
    bool red = false;
    // The rows 10 to 29 are the whole 20-pixel cell. One pixel of exact red is enough, since edge
    // pixels may be blends of text and background.
    for (int yy = 10; yy < 30; ++yy)
        for (int xx = 10; xx < 10 + extent.cx; ++xx)
            red = red || GetPixel(m_dc, xx, yy) == RGB(255, 0, 0);
    EXPECT_TRUE(red) << "the stems of H are solid text colour";
}

TEST_F(TextCanvas, DrawTextCalcRectWordBreakAndEllipsis)
{
    UseFont(L"Courier New", 20);
    SIZE ch{};
    GetTextExtentPoint32W(m_dc, L"x", 1, &ch);
    // Three words of four characters; room for nine characters: two lines.
    RECT r{0, 0, 9 * ch.cx, 0};
    // DT_CALCRECT only measures. "aaaa bbbb" fills the nine characters exactly, "cccc" moves to a
    // second line, and the returned height is 2 * 20 = 40.
    EXPECT_EQ(40, DrawTextW(m_dc, L"aaaa bbbb cccc", -1, &r, DT_CALCRECT | DT_WORDBREAK));
    EXPECT_EQ(9 * ch.cx, r.right);
    EXPECT_EQ(40, r.bottom);
    // Line feeds, a CR LF pair, and no word breaking.
    RECT lines{5, 5, 5, 5};
    // Three lines of 20 pixels make 60, counted from the rectangle's top and not from 0. The
    // widest line, "abcdef", sets the right edge at six characters from left = 5.
    EXPECT_EQ(60, DrawTextW(m_dc, L"ab\r\nabcdef\nx", -1, &lines, DT_CALCRECT));
    EXPECT_EQ(5 + 6 * ch.cx, lines.right);
    // Prefix characters vanish; "&&" is one ampersand.
    RECT prefix{0, 0, 0, 0};
    DrawTextW(m_dc, L"&File && more", -1, &prefix, DT_CALCRECT | DT_SINGLELINE);
    // What remains is "File & more": 4 + 1 + 1 + 1 + 4 = 11 characters.
    EXPECT_EQ(11 * ch.cx, prefix.right);
    RECT noPrefix{0, 0, 0, 0};
    DrawTextW(m_dc, L"&File", -1, &noPrefix, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(5 * ch.cx, noPrefix.right);

    // An ellipsis keeps the line inside the rectangle, and nothing is drawn outside it.
    RECT box{20, 20, 20 + 8 * ch.cx, 60};
    SetTextColor(m_dc, RGB(0, 0, 0));
    // The first call here that draws, so the canvas is still white before it. The text has 24
    // characters and the box holds 8.
    DrawTextW(m_dc, L"a very long line of text", -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS);
    const RECT ink = Ink();
    EXPECT_TRUE(Inside(ink, box));
    EXPECT_GT(ink.right, box.left + 6 * ch.cx) << "the dots reach towards the end";
}

TEST_F(TextCanvas, DrawTextCentresASingleLine)
{
    UseFont(L"Arial", 20);
    SetTextColor(m_dc, RGB(0, 0, 0));
    RECT box{0, 0, 200, 100};
    const int result = DrawTextW(m_dc, L"Mid", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    const RECT ink = Ink();
    // The tolerances allow for the blank space around glyphs: the text's cell is what gets
    // centred, and its ink need not sit exactly in the middle of it.
    EXPECT_NEAR((ink.left + ink.right) / 2, 100, 3);
    EXPECT_NEAR((ink.top + ink.bottom) / 2, 50, 5);
    // The 20-pixel line starts at (100 - 20) / 2 = 40 and ends at 60.
    EXPECT_EQ(60, result) << "offset of the text's bottom from the top";
}

// No font is chosen here, so the measuring at the end runs on the font the DC was created with.
TEST_F(TextCanvas, BadInputIsRefused)
{
    SIZE size{};
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, L"a", 1, &size));
    EXPECT_FALSE(TextOutW(m_dc, 0, 0, nullptr, 3));
    EXPECT_EQ(0, DrawTextW(m_dc, L"a", 1, nullptr, 0));
    EXPECT_EQ(CLR_INVALID, SetTextColor(nullptr, 0));
    // 7 is neither TRANSPARENT nor OPAQUE; a return of 0 means failure, as a successful call
    // returns the previous mode.
    EXPECT_EQ(0, SetBkMode(m_dc, 7));
    // The stock font draws too.
    EXPECT_TRUE(GetTextExtentPoint32W(m_dc, L"abc", 3, &size));
    EXPECT_GT(size.cx, 0);
}
} // namespace
