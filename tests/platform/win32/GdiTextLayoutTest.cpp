// Lines on memory DCs laid out as the printer lays them out: right-to-left words in their
// visual order, Arabic letters joined, and what the requested face lacks taken from a face
// linked to it. Of the fixture fonts (FixtureFonts.h) only DejaVu Sans has Arabic; Liberation
// Sans has Latin and Hebrew.
#include "tests/support/FixtureFonts.h"

#include "platform/win32/gdi/GdiFont.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class LineCanvas
{
public:
    static constexpr int kWidth = 400, kHeight = 80;
    explicit LineCanvas(const wchar_t* face)
    {
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateCompatibleBitmap(m_dc, kWidth, kHeight);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        m_font = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        m_oldFont = SelectObject(m_dc, m_font);
        SetBkMode(m_dc, TRANSPARENT);
        SetTextColor(m_dc, RGB(0, 0, 0));
        Clear();
    }
    ~LineCanvas()
    {
        SelectObject(m_dc, m_oldFont);
        DeleteObject(m_font);
        SelectObject(m_dc, m_oldBitmap);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    void Clear()
    {
        RECT all{0, 0, kWidth, kHeight};
        FillRect(m_dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    int Width(const std::wstring& text)
    {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(m_dc, text.c_str(), static_cast<int>(text.size()), &size));
        return size.cx;
    }
    // The pixels of the columns [from, to) after text was drawn at (x, 10) on a white canvas.
    std::vector<COLORREF> Drawn(const std::wstring& text, int x, int from, int to)
    {
        Clear();
        EXPECT_TRUE(TextOutW(m_dc, x, 10, text.c_str(), static_cast<int>(text.size())));
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int column = from; column < to; ++column)
                pixels.push_back(GetPixel(m_dc, column, y));
        return pixels;
    }
    static bool Inked(const std::vector<COLORREF>& pixels)
    {
        for (COLORREF c : pixels)
            if (c != RGB(255, 255, 255))
                return true;
        return false;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    HFONT m_font = nullptr;
    HGDIOBJ m_oldFont = nullptr;
};

TEST(GdiTextLayout, ArabicInALatinFaceComesFromALinkedFaceJoined)
{
    LineCanvas canvas(L"Liberation Sans");
    const int lam = canvas.Width(L"\u0644"), alef = canvas.Width(L"\u0627");
    const int missing = canvas.Width(L"\U000E01EF"); // no face has it: the missing-glyph box
    EXPECT_GT(lam, 0);
    EXPECT_NE(lam, missing) << "lam has a glyph of its own";
    EXPECT_NE(alef, missing) << "alef has a glyph of its own";
    // Lam and alef make one ligature, narrower than the two letters apart.
    EXPECT_LT(canvas.Width(L"\u0644\u0627"), lam + alef);
    // What is drawn is what was measured: ink inside the extent, none beyond it.
    const int joined = canvas.Width(L"\u0644\u0627");
    EXPECT_TRUE(LineCanvas::Inked(canvas.Drawn(L"\u0644\u0627", 20, 20, 20 + joined)));
    EXPECT_FALSE(LineCanvas::Inked(canvas.Drawn(L"\u0644\u0627", 20, 20 + joined + 2, LineCanvas::kWidth)));
}

TEST(GdiTextLayout, RightToLeftWordsStandInTheirVisualOrder)
{
    // Hebrew alef then bet, read right to left: bet stands on the left, where it stands alone.
    LineCanvas canvas(L"Liberation Sans");
    const std::wstring alef = L"\u05D0", bet = L"\u05D1";
    const int betWidth = canvas.Width(bet);
    ASSERT_GT(betWidth, 4);
    EXPECT_EQ(canvas.Width(alef + bet), canvas.Width(alef) + betWidth);
    const std::vector<COLORREF> word = canvas.Drawn(alef + bet, 20, 20, 20 + betWidth - 2);
    EXPECT_TRUE(LineCanvas::Inked(word));
    EXPECT_EQ(word, canvas.Drawn(bet, 20, 20, 20 + betWidth - 2));
    EXPECT_NE(word, canvas.Drawn(alef, 20, 20, 20 + betWidth - 2));
}
} // namespace
