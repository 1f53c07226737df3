/*
 * Paints the lens in layers: the owner's picture, the frame, the magnified view, the cross and the
 * text lines, as the flags choose. Painting hangs on WM_ERASEBKGND; WM_PAINT only validates, and
 * the wheel sends an erase message of its own after changing the level. Pixels and colour texts
 * come from the helper, placement from the base class. DrawText puts its second line at the name
 * height that GetWindowSize measured last, so the window has to be sized before its text is
 * painted.
 */
#include "capture/RatioAndColor.h"

#include "capture/MagnificatorHelper.h"
#include "capture/OutlineTextPainter.h"

#include "platform/win32/display/Icon.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/Resource.h"

#include <algorithm>

namespace
{
constexpr int kTextHeight = 16;
constexpr COLORREF kWhite = 0xFFFFFF;

// A region that the caller deletes.
HRGN Shape(bool circle, int left, int top, int right, int bottom, int corner)
{
    // The corner value is the width and height of the ellipse that rounds the rectangle's corners;
    // the circle has no use for it.
    return circle ? CreateEllipticRgn(left, top, right, bottom)
                  : CreateRoundRectRgn(left, top, right, bottom, corner, corner);
}
} // namespace

BEGIN_MESSAGE_MAP(RatioAndColor, RatioAndColorWnd)
ON_MESSAGE(WM_ERASEBKGND, &RatioAndColor::OnEraseBkgndMessage)
ON_MESSAGE(WM_PAINT, &RatioAndColor::OnPaintMessage)
ON_MESSAGE(WM_MOUSEWHEEL, &RatioAndColor::OnMouseWheelMessage)
ON_MESSAGE(WM_MOUSEMOVE, &RatioAndColor::OnMouseMove)
ON_MESSAGE(WM_LBUTTONUP, &RatioAndColor::OnLButtonUp)
ON_MESSAGE(WM_RBUTTONUP, &RatioAndColor::OnRButtonUp)
END_MESSAGE_MAP()

RatioAndColor::RatioAndColor(MagnificatorHelper* helper) : m_helper(helper)
{
    // Virtual dispatch in a constructor goes no further than this class. 63 sets the bits 0x01 to
    // 0x20, so the lens starts centred, circular and framed, with neither view nor text.
    RatioAndColor::SetFlags(63);
}

RatioAndColor::~RatioAndColor()
{
    if (m_hWnd)
        DestroyWindow();
    if (m_framePicture)
        DeleteObject(m_framePicture);
}

int RatioAndColor::ZoomFactor(int level)
{
    switch (level)
    {
    case 1:
    case 2:
    case 3:
    case 4:
        return level;
    case 5:
        return 8;
    default:
        return 1;
    }
}

void RatioAndColor::SetFlags(int flags)
{
    RatioAndColorWnd::SetFlags(flags);
    // The old picture is freed before its handle is overwritten. If loading fails the member is
    // null, and DrawFramePicture then draws nothing.
    if (m_framePicture)
        DeleteObject(m_framePicture);
    m_framePicture = LoadBitmapW(nullptr, MAKEINTRESOURCEW(FramePictureId(flags)));
}

SIZE RatioAndColor::GetWindowSize()
{
    if (!(m_flags & 0x80))
        return SIZE{m_zoomWidth, m_zoomHeight};
    DWORD colour = 0;
    CString name, text;
    m_helper->GetColorUnderCursor(colour, name, text);
    // Measured in a memory DC with the font height that DrawText uses, so the extents fit the text
    // drawn later.
    HDC dc = CreateCompatibleDC(nullptr);
    m_nameSize = g_OutlineTextPainter.MeasureText(dc, name.str(), kTextHeight, 0);
    m_textSize = g_OutlineTextPainter.MeasureText(dc, text.str(), kTextHeight, 0);
    DeleteDC(dc);
    // Texts 80 and 120 wide and 16 high each, with a 101 x 101 zoom area, give 120 x 133.
    return SIZE{std::max({m_nameSize.cx, m_textSize.cx, LONG(m_zoomWidth)}),
                m_zoomHeight + m_nameSize.cy + m_textSize.cy};
}

void RatioAndColor::OnMouseWheel(short delta)
{
    // A step beyond either end leaves the level as it is but still repaints.
    const int level = std::clamp(m_zoomLevel + (delta >= 1 ? 1 : -1), 1, 5);
    SetZoom(level);
    if (!m_hWnd)
        return;
    HDC dc = GetDC(m_hWnd);
    if (dc)
    {
        // Sending the erase message with a client DC runs Paint at once, without waiting for a
        // WM_PAINT.
        SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(m_hWnd, dc);
    }
}

LRESULT RatioAndColor::OnMouseWheelMessage(WPARAM wParam, LPARAM)
{
    OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
    return 0;
}

LRESULT RatioAndColor::OnEraseBkgndMessage(WPARAM dc, LPARAM)
{
    Paint(reinterpret_cast<HDC>(dc));
    // TRUE reports the background as erased; otherwise BeginPaint would mark it as still to be
    // done.
    return TRUE;
}

LRESULT RatioAndColor::OnPaintMessage(WPARAM, LPARAM)
{
    // Validating is all: the picture comes with the erasing, which BeginPaint asks for.
    PAINTSTRUCT paint{};
    if (BeginPaint(m_hWnd, &paint))
        EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT RatioAndColor::ToOwner(UINT message, WPARAM flags, LPARAM point)
{
    if (!m_owner || !m_owner->m_hWnd)
        return Default();
    RECT lens{}, owner{};
    ::GetWindowRect(m_hWnd, &lens);
    ::GetWindowRect(m_owner->m_hWnd, &owner);
    // The halves are signed 16-bit values, and the cast to short keeps negative ones. A point (10,
    // 20) on a lens at (300, 200) of the owner arrives as (310, 220).
    const int x = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(point))) + lens.left - owner.left;
    const int y = static_cast<short>(HIWORD(static_cast<DWORD_PTR>(point))) + lens.top - owner.top;
    return m_owner->SendMessage(message, flags, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

void RatioAndColor::ShowDesktop(HDC dc, HRGN region)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Saving and restoring the DC keeps the clip region from limiting what Paint draws afterwards.
    const int saved = SaveDC(dc);
    if (region)
        SelectClipRgn(dc, region);
    m_helper->PaintOwnerPicture(dc, POINT{0, 0}, client);
    RestoreDC(dc, saved);
}

void RatioAndColor::DrawFramePicture(HDC dc) const
{
    BITMAP bm{};
    if (!m_framePicture || !GetObjectW(m_framePicture, sizeof bm, &bm))
        return;
    HDC picture = CreateCompatibleDC(dc);
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    if (picture && maskDc && mask)
    {
        HGDIOBJ oldPicture = SelectObject(picture, m_framePicture);
        HGDIOBJ oldMask = SelectObject(maskDc, mask);
        // White becomes 1 in the mask: there the lens keeps what it shows.
        SetBkColor(picture, kWhite);
        BitBlt(maskDc, 0, 0, bm.bmWidth, bm.bmHeight, picture, 0, 0, SRCCOPY);
        // A monochrome source takes the text colour for 0 and the background colour for 1, so the
        // mask expands to black and white.
        const COLORREF text = SetTextColor(dc, 0), background = SetBkColor(dc, kWhite);
        // XOR, AND, XOR: where the mask is 0 the AND clears the pixel and the second XOR leaves
        // the picture's; where it is 1 the two XORs cancel out and the lens's pixel returns.
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, picture, 0, 0, SRCINVERT);
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, maskDc, 0, 0, SRCAND);
        BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, picture, 0, 0, SRCINVERT);
        SetTextColor(dc, text);
        SetBkColor(dc, background);
        // The bitmaps leave the DCs before anything is deleted; the frame picture itself stays for
        // the next paint.
        SelectObject(picture, oldPicture);
        SelectObject(maskDc, oldMask);
    }
    if (mask)
        DeleteObject(mask);
    if (maskDc)
        DeleteDC(maskDc);
    if (picture)
        DeleteDC(picture);
}

void RatioAndColor::DrawText(HDC dc, int width, int height)
{
    // What the client height has beyond the zoom area belongs to the text: 133 - 101 leaves 32
    // rows.
    const int textHeight = height - m_zoomHeight;
    if (width <= 0 || textHeight <= 0)
        return;
    // Background and text are put together in memory and copied in one piece, so the bare
    // background does not flash on the screen.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, width, textHeight) : nullptr;
    if (bitmap)
    {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // The text lies on the desktop where the lines are.
        m_helper->PaintOwnerPicture(memory, POINT{0, 0}, RECT{0, m_zoomHeight, width, height});
        DWORD colour = 0;
        CString name, text;
        m_helper->GetColorUnderCursor(colour, name, text);
        // The painter leaves the background mode to its caller; opaque text boxes would hide the
        // desktop copied above.
        const int mode = SetBkMode(memory, TRANSPARENT);
        g_OutlineTextPainter.DrawText(memory, 0, 0, name.str(), 0, kTextHeight);
        g_OutlineTextPainter.DrawText(memory, 0, m_nameSize.cy, text.str(), 0, kTextHeight);
        SetBkMode(memory, mode);
        BitBlt(dc, 0, m_zoomHeight, width, textHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    if (memory)
        DeleteDC(memory);
}

void RatioAndColor::Paint(HDC dc)
{
    if (!dc || !m_hWnd)
        return;
    const int w = m_zoomWidth, h = m_zoomHeight;
    const bool circle = (m_flags & 0x10) != 0;
    const int inset = circle ? 7 : 6;
    if (m_flags & 0x40)
    {
        // What a Windows parent's repaint would leave under the lens before it draws.
        ShowDesktop(dc, nullptr);
        if (m_flags & 0x20)
            DrawFramePicture(dc);
        if (!(m_flags & 0x30))
        {
            // At level 1 the desktop drawn above already is the view.
            if (m_zoomLevel != 1)
                m_helper->DrawMagnified(dc, w, h, m_zoomLevel, m_placementOffset.x, m_placementOffset.y);
        }
        else
        {
            // With a 101 x 101 circle the outer ellipse spans (2, 2) to (100, 100) and the inner
            // one (9, 9) to (93, 93).
            const int right = circle ? w - 1 : w, bottom = circle ? h - 1 : h;
            HRGN outside = CreateRectRgn(0, 0, w, h);
            HRGN outer = Shape(circle, 2, 2, right, bottom, 19);
            CombineRgn(outside, outside, outer, RGN_DIFF);
            // Covers what the frame picture left outside the shape, so it has to come after
            // DrawFramePicture.
            ShowDesktop(dc, outside);
            DeleteObject(outer);
            DeleteObject(outside);
            HRGN inner = Shape(circle, 2 + inset, 2 + inset, right - inset, bottom - inset, 10);
            if (m_zoomLevel != 1)
            {
                const int saved = SaveDC(dc);
                SelectClipRgn(dc, inner);
                // The view is drawn at full zoom size and cut by the clip, so the inset does not
                // shift or scale it.
                m_helper->DrawMagnified(dc, w, h, m_zoomLevel, m_placementOffset.x, m_placementOffset.y);
                RestoreDC(dc, saved);
            }
            DeleteObject(inner);
        }
    }
    // At level 5 a width of 101 shows 12 source pixels starting 6 left of the cursor; the picked
    // pixel covers about columns 50 to 58, and 50 + 4 puts the cross near its middle.
    const int d = m_zoomLevel == 3 || m_zoomLevel == 4 ? -1 : m_zoomLevel == 5 ? 4 : 0;
    const int cx = w / 2 + d, cy = h / 2 + d;
    const int rop = SetROP2(dc, R2_NOTXORPEN);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    // LineTo leaves out its end point, so each line covers 7 pixels, from -3 to +3 around the
    // centre.
    MoveToEx(dc, cx - 3, cy, nullptr);
    LineTo(dc, cx + 4, cy);
    MoveToEx(dc, cx, cy - 3, nullptr);
    LineTo(dc, cx, cy + 4);
    SelectObject(dc, pen);
    SetROP2(dc, rop);
    // Drawn last: with a 0 x 0 zoom area the cross lies at the top-left corner, and the text block
    // copied from row 0 covers it.
    if (m_flags & 0x80)
    {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        DrawText(dc, client.right, client.bottom);
    }
}
