/*
 * Paints one page by fitting the sheet into the target and carrying each box of the layout over
 * with the same two factors, sx and sy. DrawLayoutPages works out the sheet rectangle and the
 * factors; DrawBlock applies them to header and footer text and DrawCell to a picture with its
 * caption, both through MapRect. DC changes for header and footer text live in a CHdcTextWriter
 * and end with it. Cells come last, so a picture that overlaps the header or footer covers it.
 */
#include "ui/window/DrawLayoutPages.h"

#include "capture/ImageItem.h"
#include "capture/RectFit.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/TextConv.h"

#include <string>

namespace
{
// The text side of drawing on the DC: what the header and footer need of a toolkit DC
// (face, size in points, colour, clip, extent, text) over the same HDC. A point is
// screen DPI / 72 device pixels, as with the toolkit's fonts.
class CHdcTextWriter
{
public:
    explicit CHdcTextWriter(HDC dc) : m_dc(dc), m_saved(SaveDC(dc)) {}
    ~CHdcTextWriter()
    {
        // The state is restored before the font is deleted: RestoreDC selects the former font
        // again, and GDI does not delete a font that is still selected into a DC.
        if (m_saved)
            RestoreDC(m_dc, m_saved);
        if (m_font)
            DeleteObject(m_font);
    }
    // A copy would restore the DC and delete the font a second time.
    CHdcTextWriter(const CHdcTextWriter&) = delete;
    CHdcTextWriter& operator=(const CHdcTextWriter&) = delete;

    void SetFont(int points, const LayoutFont& font)
    {
        LayoutFont sized = font;
        sized.pointSize = points;
        const int height = FontPixelHeight(sized);
        // A negative height asks GDI for the character height, without the internal leading that a
        // positive one includes. Weight 92 gives bold, and styles 93 and 94 give italic; other
        // values give normal, upright text. DrawBlock calls this once for each writer, and the
        // destructor deletes the one font held.
        m_font = CreateFontW(-height, 0, 0, 0, font.weight == 92 ? FW_BOLD : FW_NORMAL,
                             font.style == 93 || font.style == 94, font.underlined, 0, DEFAULT_CHARSET, 0, 0,
                             0, 0, font.faceName.c_str());
        if (m_font)
            SelectObject(m_dc, m_font);
    }
    void SetColour(COLORREF colour) { SetTextColor(m_dc, colour); }
    // IntersectClipRect can only shrink the clip region, so a clip that the caller has set stays
    // in force.
    void SetClip(const RECT& box) { IntersectClipRect(m_dc, box.left, box.top, box.right, box.bottom); }
    // The width of the widest line.
    int Extent(const std::wstring& text)
    {
        RECT r{0, 0, 0, 0};
        // DT_CALCRECT measures without drawing and uses the font now selected, so SetFont has to
        // come first. DT_NOPREFIX keeps an ampersand as a plain character, here and in Text, so
        // that both see the same width.
        DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_NOPREFIX);
        return r.right - r.left;
    }
    void Text(const std::wstring& text, int x, int y, int width)
    {
        SetBkMode(m_dc, TRANSPARENT);
        // One pixel of height is enough, because DT_NOCLIP lets the lines run on below the box;
        // what cuts the text is the region from SetClip.
        RECT r{x, y, x + width, y + 1};
        DrawTextW(m_dc, text.c_str(), static_cast<int>(text.size()), &r, DT_NOPREFIX | DT_NOCLIP);
    }

private:
    HDC m_dc;
    int m_saved;
    HFONT m_font = nullptr;
};

RECT MapRect(const RECT& r, const RECT& page, double sx, double sy)
{
    return RECT{
        static_cast<LONG>(r.left * sx + 0.5) + page.left, static_cast<LONG>(r.top * sy + 0.5) + page.top,
        static_cast<LONG>(r.right * sx + 0.5) + page.left, static_cast<LONG>(r.bottom * sy + 0.5) + page.top};
}

void ReplaceAll(std::wstring& text, const std::wstring& token, const std::wstring& by)
{
    if (token.empty())
        return;
    // The search goes on behind the inserted text, so a replacement that contains the token itself
    // is not replaced again and the loop ends.
    for (size_t at = text.find(token); at != std::wstring::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
}

// Holds references, not copies, and is made as a temporary for a single DrawBlock call; it must
// not be kept beyond that.
struct TextBlock
{
    const std::string& text;
    const RECT& rect;
    const LayoutFont& font;
    COLORREF colour;
    int alignment;
};

void DrawBlock(HDC dc, const TextBlock& block, const LayoutPages& pages, int page, const RECT& sheetRect,
               double sx, double sy, int screenDpiY)
{
    std::wstring text = snap::WideFromUtf8(block.text);
    if (text.empty())
        return;
    const RECT box = MapRect(block.rect, sheetRect, sx, sy);
    ReplaceAll(text, snap::WideFromUtf8(pages.GetHeaderFooter().GetPageNumberToken()), std::to_wstring(page));
    // The font size grows from screen DPI to the pages' DPI and then shrinks with the sheet. For
    // 10 points, pages at 300 DPI and a screen at 96 this is 31.25 + 0.5 = 31.75; with sy 0.25 the
    // next step gives 7.9, which the cast cuts to 7.
    const float points = static_cast<float>(block.font.pointSize) * pages.GetDpiY() / screenDpiY + 0.5f;
    CHdcTextWriter writer(dc);
    writer.SetFont(static_cast<int>(static_cast<float>(points * sy)), block.font);
    writer.SetColour(block.colour);
    writer.SetClip(box);
    const int w = writer.Extent(text);
    int x = box.left;
    // Alignment 1 centres, 2 sets to the right, and other values stay at the left. In a box from
    // 100 to 300 a text 50 wide starts at 100 + 100 - 25 = 175. A centred text wider than the box
    // starts left of it, and the clip cuts both ends.
    if (block.alignment == 1)
        x = box.left + (box.right - box.left) / 2 - w / 2;
    else if (block.alignment == 2)
        x = box.right - w;
    writer.Text(text, x, box.top, w);
}

// The picture stretched into box. Depths the DC cannot take directly go through a 24-bit
// copy.
void DrawPicture(HDC dc, const CxImage& picture, const RECT& box)
{
    if (!picture.IsValid())
        return;
    const CxImage* source = &picture;
    // Declared outside the branch because source may point at it until StretchDIBits has run. The
    // conversion needs a copy, as picture is const.
    CxImage converted;
    if (picture.GetBpp() != 8 && picture.GetBpp() != 24 && picture.GetBpp() != 32)
    {
        converted = picture;
        if (!converted.IncreaseBpp(24))
            return;
        source = &converted;
    }
    const auto* info = static_cast<const BITMAPINFO*>(source->GetDIB());
    const BYTE* bits = source->GetBits();
    StretchDIBits(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, 0,
                  static_cast<int>(source->GetWidth()), static_cast<int>(source->GetHeight()), bits, info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void DrawCell(HDC dc, const LayoutCell& cell, const LayoutPages& pages, const RECT& sheetRect, double sx,
              double sy, int screenDpiY, bool printing)
{
    if (!cell.Item)
        return;
    // What is taken here is given back at the end by the release call of the same kind, so no
    // return may be added in between.
    CxImage* picture = printing
                           ? cell.Item->LoadImage()
                           : cell.Item->GetPreview(CImageItem::kPreviewWidth, CImageItem::kPreviewHeight);
    RECT box = MapRect(cell.Rect, sheetRect, sx, sy);
    if (pages.IsDisplayCaptions())
    {
        LOGFONTW description{};
        // The same scaling as in DrawBlock, with a fixed size of 10: 300 DPI against 96 gives
        // 31.75, and sy 0.25 makes it a height of 7.
        description.lfHeight = static_cast<LONG>(
            static_cast<float>(pages.GetDpiY() * 10.0 / screenDpiY + 0.5) * static_cast<float>(sy));
        description.lfCharSet = 204;
        wcscpy(description.lfFaceName, L"Arial");
        HFONT font = CreateFontIndirectW(&description);
        HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
        const std::wstring caption = snap::WideFromUtf8(cell.Caption);
        SIZE extent{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        const int ch = extent.cy;
        RECT captionBox{box.left, box.bottom - ch, box.right, box.bottom};
        const double ratio = static_cast<double>(box.right - box.left) / (box.bottom - box.top);
        // The picture gives up the caption's height and a third more, and loses width in
        // proportion, so its aspect ratio stays. For a box of 400 by 200 and a caption 15 high, 20
        // goes from the height and 2 * 20 = 40 from the width; a shift of 20 centres the remaining
        // 360 by 180. captionBox was taken before this and keeps the full width.
        box.bottom -= ch + ch / 3;
        const LONG newRight = static_cast<LONG>(box.right - ratio * (ch + ch / 3));
        const LONG shift = (box.right - newRight) / 2;
        box.left += shift;
        box.right = newRight + shift;
        // A caption wider than its cell ends in "..." inside it, clear of its neighbours.
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &captionBox,
                  DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The former font goes back in first, as a selected font cannot be deleted.
        if (font)
        {
            SelectObject(dc, previous);
            DeleteObject(font);
        }
    }
    DrawPicture(dc, *picture, box);
    if (printing)
        cell.Item->ReleaseImage();
    else
        cell.Item->ReleasePreview();
}
} // namespace

void DrawLayoutPages(HDC dc, const RECT& target, const LayoutPages* pages, int page, bool printing)
{
    if (!pages)
        return;
    const SheetSize& sheet = pages->GetSheet();
    // Also keeps the divisions for sx and sy below from dividing by zero.
    if (sheet.GetWidth() <= 0 || sheet.GetHeight() <= 0)
        return;
    const int screenDpiY = ScreenDpiY();
    const RECT sheetRect = ScaleRectToFit(target, RECT{0, 0, sheet.GetWidth(), sheet.GetHeight()}, 0);
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &sheetRect, white);
    DeleteObject(white);
    const double sx = static_cast<double>(sheetRect.right - sheetRect.left) / sheet.GetWidth();
    const double sy = static_cast<double>(sheetRect.bottom - sheetRect.top) / sheet.GetHeight();

    const HeaderFooterSettings& hf = pages->GetHeaderFooter();
    DrawBlock(dc,
              TextBlock{hf.GetHeaderText(), hf.GetHeaderRect(), hf.GetHeaderFont(), hf.GetHeaderColour(),
                        hf.GetHeaderAlignment()},
              *pages, page, sheetRect, sx, sy, screenDpiY);
    DrawBlock(dc,
              TextBlock{hf.GetFooterText(), hf.GetFooterRect(), hf.GetFooterFont(), hf.GetFooterColour(),
                        hf.GetFooterAlignment()},
              *pages, page, sheetRect, sx, sy, screenDpiY);
    // The number is only compared, so a page without cells still gets its white sheet, header and
    // footer.
    for (const LayoutCell& cell : pages->GetCells())
        if (cell.PageNumber == page)
            DrawCell(dc, cell, *pages, sheetRect, sx, sy, screenDpiY, printing);
}
