/*
 * Draws a small push button by hand and keeps its pictures, hover and check state. SetImage loads
 * a picture, measures it and can derive a grey twin through CreateGrayscaleBitmap and GrayPixels.
 * The mouse handlers record hover and check, and DrawItem reads them at paint time, going either
 * to the visual style or to DrawClassic. Both pictures share one m_imageKind, which decides how
 * they are freed and drawn, so the old ones must be released before it changes.
 */
#include "capture/SButton.h"

#include "platform/win32/display/Icon.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/VisualStyles.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/Resource.h"

#include <string>
#include <vector>

namespace
{
// The values of m_imageKind once SetImage has been given a non-zero id.
constexpr int kDstIcon = 3;
constexpr int kDstBitmap = 4;
constexpr COLORREF kWhite = 0xFFFFFF;
// The classic scheme's button colours: the desktop here keeps no system colour table.
constexpr COLORREF kButtonFace = 0xF0F0F0;
constexpr COLORREF kButtonShadow = 0xA0A0A0;
constexpr COLORREF kButtonHighlight = 0xFFFFFF;
constexpr COLORREF kButtonLight = 0xE3E3E3;
constexpr COLORREF kButtonDarkShadow = 0x696969;
constexpr COLORREF kGrayText = 0x6D6D6D;
constexpr COLORREF kHoverText = 0xFF0000; // RGB(0, 0, 255) as a COLORREF

// Right and bottom are exclusive, as in FillRect, so a line one pixel thick runs from r.top to
// r.top + 1.
void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// One-pixel lines along the top and left (topLeft) and the bottom and right of r.
void Frame3d(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // Later lines win where they meet: the top-right and bottom-left corner pixels end up in
    // bottomRight.
    Fill(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

// The halftone (checkerboard) brush of the face and the highlight colour.
HBRUSH HalftoneBrush()
{
    uint32_t pixels[64];
    for (int i = 0; i < 64; ++i)
    {
        // i / 8 is the row and i % 8 the column; an even sum takes the highlight and an odd one
        // the face. For i = 9 that is row 1, column 1, sum 2: highlight.
        const COLORREF c = ((i / 8 + i % 8) % 2) ? kButtonFace : kButtonHighlight;
        // A COLORREF keeps red in its low byte while a 32-bit bitmap pixel keeps blue there, so
        // the channels are put in the other order.
        pixels[i] = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    }
    HBITMAP pattern = CreateBitmap(8, 8, 1, 32, pixels);
    HBRUSH brush = pattern ? CreatePatternBrush(pattern) : nullptr;
    if (pattern)
        DeleteObject(pattern);
    return brush;
}

// The weights add up to 100, so the result never exceeds the largest input: 8-bit white stays 255
// and a 5-bit 31 stays 31. The division cuts off: pure red 255 gives 7650 / 100 = 76.
BYTE Gray(BYTE red, BYTE green, BYTE blue)
{
    return static_cast<BYTE>((green * 59 + red * 30 + blue * 11) / 100);
}
} // namespace

BEGIN_MESSAGE_MAP(SButton, CButton)
ON_MESSAGE(WM_MOUSEMOVE, &SButton::OnMouseMove)
ON_MESSAGE(WM_LBUTTONDOWN, &SButton::OnLButtonDown)
ON_MESSAGE(WM_MOUSELEAVE, &SButton::OnMouseLeave)
ON_MESSAGE(WM_ERASEBKGND, &SButton::OnEraseBkgnd)
END_MESSAGE_MAP()

SButton::SButton() = default;

SButton::~SButton()
{
    FreeImages();
}

BOOL SButton::PreCreateWindow(CREATESTRUCTW& create)
{
    // The button type is a number in the low style bits, not a set of flags, so the old type is
    // cleared before BS_OWNERDRAW goes in.
    create.style = static_cast<LONG>((static_cast<DWORD>(create.style) & ~BS_TYPEMASK) | BS_OWNERDRAW);
    return CButton::PreCreateWindow(create);
}

// Works by the current m_imageKind, so it has to run before that changes. The handles are reset to
// null, which makes a repeated call harmless.
void SButton::FreeImages()
{
    for (HANDLE* image : {&m_image, &m_inactiveImage})
    {
        if (*image)
        {
            if (m_imageKind == kDstIcon)
                DestroyIcon(static_cast<HICON>(*image));
            else
                DeleteObject(static_cast<HGDIOBJ>(*image));
        }
        *image = nullptr;
    }
}

bool SButton::SetImage(UINT id, UINT inactiveId, bool makeInactive, int type)
{
    FreeImages();
    if (id == 0)
        return true;
    m_imageKind = type == 1 ? kDstIcon : kDstBitmap;
    const UINT imageType = type == 1 ? IMAGE_ICON : IMAGE_BITMAP;
    m_image = LoadImageW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(id)), imageType, 0, 0, 0);
    if (!m_image)
        return false;
    // The size of the picture, from its colour bitmap.
    ICONINFO info{};
    HBITMAP colour = nullptr;
    if (m_imageKind == kDstIcon)
    {
        if (!GetIconInfo(static_cast<HICON>(m_image), &info))
            return false;
        colour = info.hbmColor;
    }
    else
        colour = static_cast<HBITMAP>(m_image);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    HDC screen = CreateCompatibleDC(nullptr);
    // Without a pixel buffer GetDIBits only fills in the header: size and bit count. An icon
    // without a colour bitmap counts as not measured.
    const bool measured = colour && GetDIBits(screen, colour, 0, 0, nullptr, &header, DIB_RGB_COLORS) != 0;
    DeleteDC(screen);
    if (makeInactive && measured)
    {
        if (inactiveId)
            m_inactiveImage =
                LoadImageW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(inactiveId)), imageType, 0, 0, 0);
        else if (m_imageKind == kDstIcon)
        {
            HBITMAP grey = CreateGrayscaleBitmap(colour, &header.bmiHeader);
            if (grey)
            {
                // The grey icon keeps the mask and hot spot of the original; only the colour
                // bitmap is exchanged.
                ICONINFO greyInfo = info;
                greyInfo.hbmColor = grey;
                m_inactiveImage = CreateIconIndirect(&greyInfo);
                // CreateIconIndirect copies its bitmaps, so the grey one can go. For an
                // unsupported bit count grey is colour itself, which is deleted further down and
                // must not be deleted twice.
                if (grey != colour)
                    DeleteObject(grey);
            }
        }
        else
            m_inactiveImage = CreateGrayscaleBitmap(colour, &header.bmiHeader);
    }
    if (m_imageKind == kDstIcon)
    {
        // GetIconInfo hands out new bitmaps that the caller owns. They are released only here
        // because the grey copy above is made from them.
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
    if (!measured || (makeInactive && !m_inactiveImage))
        return false;
    m_iconWidth = header.bmiHeader.biWidth;
    // A negative height marks a bitmap stored from the top row down; drawing needs the plain size.
    m_iconHeight = header.bmiHeader.biHeight < 0 ? -header.bmiHeader.biHeight : header.bmiHeader.biHeight;
    return true;
}

bool SButton::GrayPixels(int bitCount, BYTE* bits, int width, int height, RGBQUAD* colours)
{
    switch (bitCount)
    {
    case 1:
    case 4:
    case 8:
        if (!colours)
            return false;
        // With a colour table the pixels are mere indexes, so greying the 2, 16 or 256 entries
        // greys the picture. Black entries would stay black anyway.
        for (int i = 0; i < (1 << bitCount); ++i)
        {
            RGBQUAD& c = colours[i];
            if (c.rgbRed || c.rgbGreen || c.rgbBlue)
                c.rgbRed = c.rgbGreen = c.rgbBlue = Gray(c.rgbRed, c.rgbGreen, c.rgbBlue);
        }
        return true;
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    const size_t stride = ((size_t(width) * bitCount + 31) / 32) * 4;
    for (int y = 0; y < height; ++y)
    {
        BYTE* row = bits + stride * size_t(y);
        for (int x = 0; x < width; ++x)
        {
            if (bitCount == 16)
            {
                auto* p = reinterpret_cast<uint16_t*>(row + 2 * size_t(x));
                // Each channel has 5 bits and the grey value stays within 0 to 31, so it can be
                // put back into all three places without a spill; the mask 0x8000 keeps the top
                // bit.
                const BYTE red = (*p >> 10) & 0x1F, green = (*p >> 5) & 0x1F, blue = *p & 0x1F;
                const uint16_t g = Gray(red, green, blue);
                *p = static_cast<uint16_t>((*p & 0x8000) | g << 10 | g << 5 | g);
            }
            else
            {
                BYTE* p = row + size_t(x) * (bitCount / 8);
                // The bytes lie in the order blue, green, red. Gray has read all three before the
                // first is overwritten.
                p[0] = p[1] = p[2] = Gray(p[2], p[1], p[0]);
            }
        }
    }
    return true;
}

// Reads the pixels into memory, greys them there and copies them into a new DIB section, so the
// source bitmap is left as it was.
HBITMAP SButton::CreateGrayscaleBitmap(HBITMAP bitmap, const BITMAPINFOHEADER* header)
{
    if (!header)
        return bitmap;
    const int bits = header->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return bitmap;
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    if (width <= 0 || height <= 0)
        return nullptr;
    const size_t colours = bits <= 8 ? (size_t(1) << bits) : 0;
    // The colour table follows the header directly, so the buffer has room for both; GetDIBits
    // fills the table in. At 8 bits that is 256 entries of 4 bytes.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD));
    auto* bmi = reinterpret_cast<BITMAPINFO*>(info.data());
    bmi->bmiHeader = *header;
    // BI_RGB makes 16-bit pixels come back as 5-5-5, the layout GrayPixels expects, and needs no
    // colour masks after the header.
    if (bmi->bmiHeader.biCompression == BI_BITFIELDS)
        bmi->bmiHeader.biCompression = BI_RGB;
    const size_t stride = ((size_t(width) * bits + 31) / 32) * 4;
    std::vector<BYTE> pixels(stride * size_t(height));
    // Any device context reads a bitmap's pixels; a memory one needs no display.
    HDC dc = CreateCompatibleDC(nullptr);
    const int read = GetDIBits(dc, bitmap, 0, UINT(height), pixels.data(), bmi, DIB_RGB_COLORS);
    DeleteDC(dc);
    // A partial read counts as a failure. For up to 8 bits this call changes the table in bmi, so
    // it must come before CreateDIBSection, which takes its colours from there.
    if (read != height || !GrayPixels(bits, pixels.data(), width, height, colours ? bmi->bmiColors : nullptr))
        return nullptr;
    void* made = nullptr;
    HBITMAP grey = CreateDIBSection(nullptr, bmi, DIB_RGB_COLORS, &made, nullptr, 0);
    if (!grey || !made)
        return grey;
    // The section was made from the same header, so row length and row order agree and the block
    // can be copied whole.
    std::copy(pixels.begin(), pixels.end(), static_cast<BYTE*>(made));
    return grey;
}

void SButton::SetDrawOptions(bool themed, int themePart)
{
    m_themed = themed;
    m_themePart = themePart;
}

void SButton::SetToggleMode(bool toggle)
{
    m_toggle = toggle;
    m_checked = false;
}

void SButton::SetCheck(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    Repaint();
}

void SButton::Repaint()
{
    if (m_hWnd)
        InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT SButton::OnMouseMove(WPARAM, LPARAM)
{
    if (!m_hover)
    {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        // Hover is set only if tracking started, since otherwise no WM_MOUSELEAVE would come to
        // clear it. A tracking request ends with that message, and the next move then makes a new
        // one.
        if (TrackMouseEvent(&track))
        {
            m_hover = true;
            Repaint();
        }
    }
    return Default();
}

LRESULT SButton::OnMouseLeave(WPARAM, LPARAM)
{
    m_hover = false;
    Repaint();
    return 0;
}

LRESULT SButton::OnLButtonDown(WPARAM, LPARAM)
{
    // Flipped before the default handling, so that any drawing this causes already sees the new
    // check.
    if (m_toggle)
        m_checked = !m_checked;
    return Default();
}

void SButton::DrawItem(DRAWITEMSTRUCT* item)
{
    if (!item || !item->hDC)
        return;
    if (m_themed)
    {
        if (HTHEME theme = OpenThemeData(m_hWnd, L"Window"))
        {
            // Pushed wins over hot: a held button usually has the pointer over it as well.
            const int state = (item->itemState & ODS_SELECTED) ? CBS_PUSHED : m_hover ? CBS_HOT : CBS_NORMAL;
            DrawThemeBackground(theme, item->hDC, m_themePart, state, &item->rcItem, nullptr);
            CloseThemeData(theme);
            return;
        }
        // Without visual styles the button is classic from now on; the repaint draws it so.
        SetDrawOptions(false, 13);
        if (m_hWnd)
            InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    DrawClassic(item->hDC, item->rcItem, item->itemState);
}

void SButton::DrawClassic(HDC dc, const RECT& r, UINT state)
{
    const bool disabled = (state & ODS_DISABLED) != 0;
    // A checked button looks pressed even when nobody holds it down.
    const bool pressed = (state & ODS_SELECTED) || m_checked;
    const bool pressedToggle = m_toggle && m_checked;
    const int shift = pressed ? 1 : 0;

    // Background.
    if (m_backgroundColour == kWhite)
    {
        // A checked toggle shows the checkerboard at rest and the plain face under the pointer.
        if (pressedToggle && !m_hover)
        {
            if (HBRUSH halftone = HalftoneBrush())
            {
                FillRect(dc, &r, halftone);
                DeleteObject(halftone);
            }
        }
        else
            Fill(dc, r.left, r.top, r.right, r.bottom, kButtonFace);
    }
    else
        Fill(dc, r.left, r.top, r.right, r.bottom, m_backgroundColour);

    // Where the picture and the text go.
    std::wstring text;
    if (m_hWnd)
    {
        // GetWindowTextW also writes a closing null, hence the extra character; the second resize
        // cuts the string to the count really copied.
        text.resize(static_cast<size_t>(GetWindowTextLengthW(m_hWnd)) + 1);
        text.resize(static_cast<size_t>(GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
    }
    // These are edges used as sizes, so the centring relies on r starting at (0, 0).
    const int W = r.right, H = r.bottom;
    int imageX = (W - m_iconWidth) / 2, imageY = (H - m_iconHeight) / 2;
    int textX = 0, textY = 0;
    const bool hasImage = m_image != nullptr;
    if (!text.empty())
    {
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        if (!hasImage)
        {
            textX = (W - extent.cx) / 2;
            textY = (H - extent.cy) / 2;
        }
        else if (m_layout == 3)
        {
            // Picture, a gap of 3 and text are centred as one block: W = 100, a 16 wide picture
            // and 40 wide text give imageX = 41 / 2 = 20 and textX = 20 + 16 + 3 = 39.
            imageX = (W - m_iconWidth - extent.cx - 3) / 2;
            imageY = (H - m_iconHeight) / 2;
            textX = imageX + m_iconWidth + 3;
            textY = (H - extent.cy) / 2;
        }
        else
        {
            imageX = (W - m_iconWidth) / 2;
            // Stacked and centred as one block: H = 60, a 16 high picture and 14 high text give
            // imageY = 30 / 2 + 1 = 16 and textY = 16 + 16 + 1 = 33.
            imageY = (H - m_iconHeight - extent.cy) / 2 + 1;
            textX = (W - extent.cx) / 2;
            textY = imageY + m_iconHeight + 1;
        }
        const int mode = SetBkMode(dc, TRANSPARENT);
        // Disabled beats hover; without either the text is black.
        const COLORREF colour = disabled ? kGrayText : (m_hoverTextBlue && m_hover ? kHoverText : 0);
        const COLORREF previous = SetTextColor(dc, colour);
        TextOutW(dc, textX + shift, textY + shift, text.c_str(), static_cast<int>(text.size()));
        SetTextColor(dc, previous);
        SetBkMode(dc, mode);
    }

    // The picture: grey until the pointer is over the button, unless it is a pressed toggle.
    HANDLE picture = (!m_hover && m_inactiveImage && !pressedToggle) ? m_inactiveImage : m_image;
    // Overrides the choice above, so a disabled button stays grey under the pointer and when
    // checked.
    if (disabled && m_inactiveImage)
        picture = m_inactiveImage;
    if (picture && m_imageKind == kDstIcon)
        DrawIconEx(dc, imageX + shift, imageY + shift, static_cast<HICON>(picture), m_iconWidth, m_iconHeight,
                   0, nullptr, DI_NORMAL);
    else if (picture)
    {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, static_cast<HGDIOBJ>(picture));
        // A plain copy: a bitmap has no mask, so it covers the background in its whole rectangle,
        // unlike an icon.
        BitBlt(dc, imageX + shift, imageY + shift, m_iconWidth, m_iconHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }

    if (m_showFocus && (state & ODS_FOCUS) && !disabled)
    {
        RECT focus = r;
        InflateRect(&focus, -3, -3);
        Frame3d(dc, focus, kButtonDarkShadow, kButtonDarkShadow);
    }

    // A flat button gets its border from being pressed, checked or hovered; hovering does not
    // count while it is disabled.
    if (m_borderStyle != 0 && (!m_flat || pressed || (m_hover && !disabled)))
    {
        if (m_borderStyle == 1)
            Frame3d(dc, r, pressed ? kButtonShadow : kButtonHighlight,
                    pressed ? kButtonHighlight : kButtonShadow);
        else
        {
            // Other border styles draw two nested lines. Pressing swaps the light and dark sides,
            // which makes the button look sunken.
            RECT inner = r;
            InflateRect(&inner, -1, -1);
            if (pressed)
            {
                Frame3d(dc, r, kButtonShadow, kButtonHighlight);
                Frame3d(dc, inner, kButtonDarkShadow, kButtonLight);
            }
            else
            {
                Frame3d(dc, r, kButtonHighlight, kButtonDarkShadow);
                Frame3d(dc, inner, kButtonLight, kButtonShadow);
            }
        }
    }
}
