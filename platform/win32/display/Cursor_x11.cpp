/*
 * Reads the pointer's position and image from the X server and keeps a Windows-style display
 * counter for hiding the cursor. Each public call holds ConnectionMutex while it uses the shared
 * connection, and the same lock guards g_showCount. Root window coordinates become Windows ones by
 * subtracting ScreenOrigin, which is fetched before the lock is taken. Image and visibility calls
 * first pass HasXFixes, while the position needs plain Xlib alone.
 */
#include "platform/win32/display/Cursor.h"

#include "platform/win32/x11/detail/X11Display.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <algorithm>
#include <utility>

namespace
{
int g_showCount = 0;

bool HasXFixes(Display* d)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Hiding and showing the cursor came with XFixes 4.
    return XFixesQueryExtension(d, &eventBase, &errorBase) && XFixesQueryVersion(d, &major, &minor) &&
           major >= 4;
}

// XFixes hands out premultiplied alpha; Windows' 32-bit icons carry straight alpha.
uint32_t Unpremultiply(unsigned long pixel)
{
    // The server sends each pixel in an unsigned long, whose low 32 bits hold the ARGB value.
    const uint32_t p = static_cast<uint32_t>(pixel);
    const uint32_t a = p >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return p;
    // Divides by alpha with rounding: 0x80400000 has a = 128 and red 64, so (64 * 255 + 64) / 128
    // = 128 gives 0x80800000. The cap keeps a channel larger than its alpha from spilling into the
    // next one.
    auto channel = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) |
           channel(p & 0xFF);
}
} // namespace

BOOL GetCursorPos(LPPOINT point)
{
    if (!point)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const POINT origin = snap::x11::ScreenOrigin();
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d)
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rootX, &rootY, &x, &y, &mask))
    {
        // The pointer is on another screen of the server.
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    *point = POINT{rootX - origin.x, rootY - origin.y};
    return TRUE;
}

// Sends a request only when the counter crosses between 0 and -1: going 0, -1, -2, -1, 0 hides
// once and shows once. The counter moves even without a display, so callers still get Windows'
// numbers.
int ShowCursor(BOOL show)
{
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    const int before = g_showCount;
    g_showCount += show ? 1 : -1;
    if (d && HasXFixes(d))
    {
        if (before == 0 && g_showCount < 0)
            XFixesHideCursor(d, DefaultRootWindow(d));
        else if (before < 0 && g_showCount == 0)
            XFixesShowCursor(d, DefaultRootWindow(d));
        // Xlib buffers requests; this sends them and waits until the server has handled them.
        XSync(d, False);
    }
    return g_showCount;
}

namespace snap
{
bool GetCursorImage(CursorImage* image)
{
    if (!image)
        return false;
    const POINT origin = snap::x11::ScreenOrigin();
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d || !HasXFixes(d))
        return false;
    XFixesCursorImage* cursor = XFixesGetCursorImage(d);
    if (!cursor)
        return false;
    // Filled aside and moved out at the end, so a failed call leaves the caller's image as it was.
    CursorImage result;
    result.width = cursor->width;
    result.height = cursor->height;
    result.hotSpot = POINT{cursor->xhot, cursor->yhot};
    result.position = POINT{cursor->x - origin.x, cursor->y - origin.y};
    // The pixels are longs of 32 significant bits each, whatever the size of long.
    const size_t count = static_cast<size_t>(cursor->width) * cursor->height;
    result.argb.resize(count);
    for (size_t i = 0; i < count; ++i)
        result.argb[i] = Unpremultiply(cursor->pixels[i]);
    XFree(cursor);
    *image = std::move(result);
    return true;
}
} // namespace snap
