/*
 * Checks how layout pages are painted, on memory bitmaps whose pixels are compared with exact
 * colours, and through a print queue whose PDF is read back. The bitmap tests start from a bare
 * page description, add a header, footer or cells, draw one page and then probe single pixels or
 * the box around the ink. Grey marks canvas left untouched and white marks the sheet, so both
 * colours are excluded when ink is measured. The print test needs its document ended before the
 * PDF is opened, because its checks read the finished file.
 */
#include "ui/window/DrawLayoutPages.h"

#include "tests/support/CaptionsInCells.h"
#include "tests/support/FixtureFonts.h"
#include "tests/support/PrivateCups.h"
#include "tests/ui/window/LayoutItems.h"

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/print/Print.h"

#include <gtest/gtest.h>

namespace
{
constexpr COLORREF kGrey = RGB(128, 128, 128);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC over a top-down 32-bit DIB section, filled grey; its pixels are read
// directly.
class Canvas
{
public:
    // GDI objects are made in dependency order: the DC first, then the section, which must be
    // selected before FillRect can reach its pixels. The bitmap selected before is kept in m_old
    // for the destructor.
    Canvas(int width, int height) : m_width(width), m_height(height)
    {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes row 0 the top row, which lets At() index by y without flipping.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<const BYTE*>(bits);
        m_old = SelectObject(m_dc, m_bitmap);
        HBRUSH grey = CreateSolidBrush(kGrey);
        const RECT all{0, 0, width, height};
        FillRect(m_dc, &all, grey);
        DeleteObject(grey);
    }
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a DC.
    ~Canvas()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    COLORREF At(int x, int y) const
    {
        // At 32 bits a pixel the rows have no padding, so the stride is width * 4. The bytes lie
        // in the order blue, green, red, hence the reversed indices. There is no range check: x
        // and y must lie inside the canvas.
        const BYTE* p = m_bits + (static_cast<size_t>(y) * m_width + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }
    // The box around every pixel that is neither white nor grey, in [left, right) form;
    // empty when there is none.
    RECT Ink() const
    {
        // Starts inside out, so the first ink pixel sets all four edges. A single pixel at (5, 7)
        // gives {5, 7, 6, 8}. With no ink, right stays 0 and the result is the empty rectangle.
        RECT r{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                if (const COLORREF c = At(x, y); c != kWhite && c != kGrey)
                    r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                             std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
        return r.right > r.left ? r : RECT{};
    }
    // The width of text in a font of that many pixels, as the DC measures it.
    int TextWidth(const wchar_t* text, int pixels) const
    {
        // A negative height asks for the character height rather than the cell height, as is usual
        // when a point size is converted to pixels.
        HFONT font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"");
        HGDIOBJ old = SelectObject(m_dc, font);
        SIZE size{};
        GetTextExtentPoint32W(m_dc, text, static_cast<int>(wcslen(text)), &size);
        SelectObject(m_dc, old);
        DeleteObject(font);
        return size.cx;
    }

private:
    int m_width, m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    const BYTE* m_bits = nullptr;
    HGDIOBJ m_old;
};

// Builds a sheet measured in pixels, with captions off and empty header and footer boxes, so that
// a test sees just the ink it adds itself. Tests that need a header or footer read these settings
// back, change them and set them again.
LayoutPages Pages(int width, int height, int dpi)
{
    LayoutPages pages;
    pages.SetSheet(SheetSize("px", width, height));
    pages.SetDpi(dpi, dpi);
    pages.SetDisplayCaptions(false);
    HeaderFooterSettings hf;
    hf.SetHeaderRect(RECT{0, 0, 0, 0});
    hf.SetFooterRect(RECT{0, 0, 0, 0});
    pages.SetHeaderFooter(hf);
    return pages;
}
} // namespace

TEST(DrawLayoutPagesTest, FillsTheFittedSheetWhite)
{
    Canvas canvas(300, 200);
    const LayoutPages pages = Pages(100, 200, 96);
    // A sheet of 100 x 200 in a target of 300 x 200 is limited by its height to scale 1. It sits
    // at the top left, not centred: column 99 is the last white one and column 100 is still grey.
    DrawLayoutPages(canvas.Dc(), RECT{0, 0, 300, 200}, &pages, 1, false);
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    EXPECT_EQ(canvas.At(99, 199), kWhite);
    EXPECT_EQ(canvas.At(100, 0), kGrey);
    EXPECT_EQ(canvas.At(299, 199), kGrey);
}

TEST(DrawLayoutPagesTest, ClipsAndAlignsHeaderAndFooterInTheirBoxes)
{
    const RECT headerBox{20, 10, 380, 30};
    const RECT footerBox{20, 270, 380, 290};
    // 40 points, 53 pixels: taller than the boxes, so clipped.
    const auto draw = [&](bool header, int alignment)
    {
        Canvas canvas(400, 300);
        LayoutPages pages = Pages(400, 300, 96);
        HeaderFooterSettings hf = pages.GetHeaderFooter();
        LayoutFont font;
        font.pointSize = 40;
        if (header)
        {
            hf.SetHeaderText("Page [PAGE_NUMBER]");
            hf.SetHeaderRect(headerBox);
            hf.SetHeaderFont(font);
            hf.SetHeaderColour(kRed);
            hf.SetHeaderAlignment(alignment);
        }
        else
        {
            hf.SetFooterText("Page [PAGE_NUMBER]");
            hf.SetFooterRect(footerBox);
            hf.SetFooterFont(font);
            hf.SetFooterColour(kRed);
            hf.SetFooterAlignment(alignment);
        }
        pages.SetHeaderFooter(hf);
        DrawLayoutPages(canvas.Dc(), RECT{0, 0, 400, 300}, &pages, 1, false);
        return std::make_pair(canvas.Ink(), canvas.TextWidth(L"Page 1", 53));
    };
    for (const bool header : {true, false})
    {
        SCOPED_TRACE(header ? "header" : "footer");
        const RECT box = header ? headerBox : footerBox;
        // The left-aligned drawing is the reference. Glyph ink need not begin exactly at the box
        // edge, so the other alignments are compared by their shift against this one, which
        // cancels that offset.
        const auto [left, w] = draw(header, 0);
        ASSERT_GT(left.right, left.left);
        EXPECT_GE(left.top, box.top);
        EXPECT_LE(left.bottom, box.bottom);
        EXPECT_GE(left.left, box.left);
        const int width = box.right - box.left;
        struct Case
        {
            int alignment;
            // The halves are rounded separately: in the box 360 wide, a text of 201 pixels shifts
            // by 180 - 100 = 80 when centred, whereas (360 - 201) / 2 would give 79. Alignment 5,
            // outside 0 to 2, draws like left.
            int shift; // of the text against the left-aligned one
        } cases[] = {{1, width / 2 - w / 2}, {2, width - w}, {5, 0}};
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.alignment);
            const RECT ink = draw(header, c.alignment).first;
            EXPECT_EQ(ink.left - left.left, c.shift);
            EXPECT_GE(ink.top, box.top);
            EXPECT_LE(ink.bottom, box.bottom);
            EXPECT_LE(ink.right, box.right);
        }
    }
}

TEST(DrawLayoutPagesTest, ReplacesThePageNumberToken)
{
    // Gives the ink width of a left-aligned header on the given page. Equal widths stand for equal
    // text, so a token is compared with its expected number typed out literally.
    const auto inkWidth = [](const char* text, int page)
    {
        Canvas canvas(400, 100);
        LayoutPages pages = Pages(400, 100, 96);
        HeaderFooterSettings hf = pages.GetHeaderFooter();
        hf.SetHeaderText(text);
        hf.SetHeaderRect(RECT{0, 0, 400, 50});
        hf.SetHeaderAlignment(0);
        pages.SetHeaderFooter(hf);
        DrawLayoutPages(canvas.Dc(), RECT{0, 0, 400, 100}, &pages, page, false);
        const RECT ink = canvas.Ink();
        return ink.right - ink.left;
    };
    EXPECT_EQ(inkWidth("[PAGE_NUMBER]", 12), inkWidth("12", 1));
    // Two tokens in one text show that the replacement does not stop at the first.
    EXPECT_EQ(inkWidth("p[PAGE_NUMBER]-[PAGE_NUMBER]", 3), inkWidth("p3-3", 1));
}

TEST(DrawLayoutPagesTest, LeavesRoomForTheCaptionAndKeepsTheRatio)
{
    LayoutItems items;
    CImageItem* item = items.Add(40, 30, kBlue, L"caption");
    // 192 DPI on a 96-DPI screen: a caption font 20 pixels high.
    LayoutPages pages = Pages(400, 300, 192);
    pages.SetDisplayCaptions(true);
    LayoutCell cell;
    cell.PageNumber = 1;
    cell.Rect = RECT{0, 0, 400, 300};
    cell.Item = item;
    cell.Caption = "caption";
    pages.AddCell(cell);
    Canvas canvas(400, 300);
    DrawLayoutPages(canvas.Dc(), RECT{0, 0, 400, 300}, &pages, 1, false);
    // The picture takes columns 17 to 381 and rows 0 to 273. That leaves 26 of the 300 rows for
    // the caption; the 274 others at the ratio 4:3 give a width of 365, and (400 - 365) / 2 puts
    // the left edge at 17.
    EXPECT_EQ(canvas.At(17, 0), kBlue);
    EXPECT_EQ(canvas.At(381, 273), kBlue);
    EXPECT_NE(canvas.At(16, 0), kBlue);
    EXPECT_NE(canvas.At(382, 0), kBlue);
    EXPECT_NE(canvas.At(200, 274), kBlue);
    // The caption is drawn below the picture.
    bool captionInk = false;
    // The scan starts at row 280, below the picture's last row, so blue pixels cannot pass for
    // caption ink. The columns are the middle of the cell.
    for (int y = 280; y < 300; ++y)
        for (int x = 150; x < 250; ++x)
            captionInk |= canvas.At(x, y) != kWhite;
    EXPECT_TRUE(captionInk);
}

TEST(DrawLayoutPagesTest, DrawsOnlyTheCellsOfThePage)
{
    LayoutItems items;
    LayoutPages pages = Pages(200, 100, 96);
    const COLORREF colours[] = {kBlue, kRed, RGB(0, 255, 0)};
    for (int i = 0; i < 3; ++i)
    {
        LayoutCell cell;
        // The third cell goes on page 2. Its place at half size would be columns 50 to 69, so the
        // white pixel at (60, 10) shows that it was left out.
        cell.PageNumber = i == 2 ? 2 : 1;
        cell.Rect = RECT{i * 50, 0, i * 50 + 40, 40};
        cell.Item = items.Add(4, 4, colours[i]);
        pages.AddCell(cell);
    }
    // Drawn at half size into the target: the rectangles scale with the sheet.
    Canvas canvas(100, 50);
    DrawLayoutPages(canvas.Dc(), RECT{0, 0, 100, 50}, &pages, 1, false);
    EXPECT_EQ(canvas.At(10, 10), kBlue);
    EXPECT_EQ(canvas.At(35, 10), kRed);
    EXPECT_EQ(canvas.At(60, 10), kWhite);
    // The first cell's 40 pixels become 20, which makes (19, 19) its last pixel and (20, 20) the
    // first one outside.
    EXPECT_EQ(canvas.At(19, 19), kBlue);
    EXPECT_EQ(canvas.At(20, 20), kWhite);
}

// Printed with sixteen cells a page on the private scheduler's CUPS-PDF queue (to a file):
// captions much wider than their cells end in "..." inside them, in the words the page's text
// holds as in the ink, so that none reaches into a neighbour.
TEST(DrawLayoutPagesPrinted, CaptionsWiderThanTheirCellsEndInDotsInsideThem)
{
    SNAP_REQUIRE_CUPS();
    const std::string pdf = snap::Utf8FromWide(snap::GetPrivateTempFolder()) + "/captions-printed.pdf";
    // A file left by an earlier run must not be taken for this run's output.
    std::filesystem::remove(pdf);
    DEVMODEW settings{};
    ASSERT_TRUE(snap::GetDefaultDevMode(L"SnapcrestPDF", settings));
    HDC dc = CreateDCW(L"CUPS", L"SnapcrestPDF", nullptr, &settings);
    ASSERT_NE(dc, nullptr);
    const std::wstring output = snap::WideFromUtf8(pdf);
    // The structure just points at the output name, so the wide string has to outlive StartDocW().
    DOCINFOW info{sizeof(DOCINFOW), L"Captions", output.c_str(), nullptr, 0};
    ASSERT_GT(StartDocW(dc, &info), 0);
    ASSERT_GT(StartPage(dc), 0);
    const int width = GetDeviceCaps(dc, PHYSICALWIDTH), height = GetDeviceCaps(dc, PHYSICALHEIGHT);
    // The cell positions below and the conversion to points both assume 600 pixels an inch.
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);

    const std::vector<std::string> captions = {
        "The quick brown fox jumps over the lazy dog beside the river bank",
        "Donaudampfschifffahrtsgesellschaftskapit\u00e4n \u00fcber Stra\u00dfenbahnhaltestelle",
        "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 \u03c4\u03b7\u03bd "
        "\u03c8\u03c5\u03c7\u03bf\u03c6\u03b8\u03cc\u03c1\u03b1 "
        "\u03b2\u03b4\u03b5\u03bb\u03c5\u03b3\u03bc\u03af\u03b1 \u03c4\u03b7\u03c2"};
    LayoutItems items;
    LayoutPages pages = Pages(width, height, 600);
    pages.SetDisplayCaptions(true);
    std::vector<RECT> cells;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            LayoutCell cell;
            cell.PageNumber = 1;
            // Cells are 1060 x 1600 pixels with gaps of 40 across and 50 down. The last one ends
            // at 4660 x 6850, so the sheet has to be at least that large to hold them all.
            cell.Rect = RECT{300 + column * 1100, 300 + row * 1650, 300 + column * 1100 + 1060,
                             300 + row * 1650 + 1600};
            cell.Item = items.Add(40, 30, kBlue);
            // Sixteen cells cycle through three captions, so neighbours side by side or one above
            // the other always differ.
            cell.Caption = captions[(row * 4 + column) % 3];
            cells.push_back(cell.Rect);
            pages.AddCell(cell);
        }
    DrawLayoutPages(dc, RECT{0, 0, width, height}, &pages, 1, true);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0);
    DeleteDC(dc);

    // Converts device pixels to points, the unit of the boxes: the first cell's left edge at 300
    // becomes 36.
    const auto points = [](LONG pixels) { return pixels * 72.0 / 600; };
    std::vector<snaptest::PointBox> boxes;
    for (const RECT& cell : cells)
        boxes.push_back({points(cell.left), points(cell.top), points(cell.right), points(cell.bottom)});
    snaptest::ExpectCaptionsCutInTheirCells(snaptest::PdfWordsOf(pdf), boxes, captions);
    std::filesystem::remove(pdf);
}
