/*
 * Moves a rectangle of pixels between the caller's buffer and the screen, and passes on what the
 * scroll code knows about a window having settled. Reading and painting each try a shortcut first:
 * a read that the settle already made, or an exact put. When the shortcut declines, both end in
 * CopyScreenPixels, which lays a bitmap over the buffer and blits.
 */
#include "platform/win32/display/ScreenPixels.h"

#include "platform/win32/display/Paint.h"
#include "platform/win32/display/detail/ForeignScroll.h"
#include "platform/win32/display/detail/ScreenDamage.h"
#include "platform/win32/display/detail/ScreenDc.h"
#include "platform/win32/gdi/Gdi.h"

namespace
{
bool CopyScreenPixels(const RECT& r, uint32_t* pixels, bool paintFirst)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0 || !pixels)
        return false;
    // The bitmap's bits are the caller's own buffer, so the blit into it fills pixels and no copy
    // follows.
    BITMAPINFO info = snap::TopDownDibInfo(w, h);
    HBITMAP bitmap = snap::CreateDIBSectionOnBits(&info, pixels);
    // Each handle is asked for only when the one before it exists, so the cleanup below tests them
    // one by one.
    HDC screen = bitmap ? GetDC(nullptr) : nullptr;
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    bool ok = false;
    if (memory)
    {
        HGDIOBJ old = SelectObject(memory, bitmap);
        // When painting, the second blit overwrites the buffer with what the screen now shows; a
        // failed first blit skips it.
        ok = (!paintFirst || BitBlt(screen, r.left, r.top, w, h, memory, 0, 0, SRCCOPY)) &&
             BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back
        // first.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    if (screen)
        ReleaseDC(nullptr, screen);
    if (bitmap)
        DeleteObject(bitmap);
    return ok;
}
void ClearFourthBytes(const RECT& r, uint32_t* pixels)
{
    // Works in place; each side is widened before the product, so a large area does not overflow
    // int.
    snap::gdi::CopyWithoutFourthBytes(pixels, pixels, size_t(r.right - r.left) * size_t(r.bottom - r.top));
}
} // namespace

namespace snap
{
bool ReadScreenPixels(const RECT& r, uint32_t* pixels)
{
    // Right after another program's window settled, the settle's own read serves.
    if (pixels && snap::x11::ReadSettledPixels(r, pixels))
        return true;
    if (!CopyScreenPixels(r, pixels, false))
        return false;
    ClearFourthBytes(r, pixels);
    return true;
}

bool PaintScreenPixels(const RECT& r, uint32_t* pixels)
{
    // Noted ahead of both ways of drawing, so neither goes unreported.
    snap::x11::NoteOwnScreenDrawing(r);
    // Where the screen keeps every colour as it is, what it took needs no reading back.
    if (!pixels || !gdi::PutScreenPixelsExactly(r, pixels))
        return CopyScreenPixels(r, pixels, true);
    ClearFourthBytes(r, pixels);
    return true;
}

bool ScreenStillAfterScroll(const RECT& r)
{
    return snap::x11::SettledWithoutChange(r);
}

bool ScreenSettledAfterScroll(const RECT& r)
{
    return snap::x11::SettledJustNow(r);
}
} // namespace snap
