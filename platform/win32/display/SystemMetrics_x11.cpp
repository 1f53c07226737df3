/*
 * Answers metric queries in two stages. A first switch returns the fixed sizes and the scroll-bar
 * thickness without touching the monitor layout. Indices it does not handle have the layout read
 * afresh, and a second switch derives screen, work-area and virtual-screen figures from it. The
 * pixel format is a separate query, made on the shared X connection under its mutex.
 */
#include "platform/win32/display/SystemMetrics.h"

#include "platform/win32/display/detail/ScrolledClient.h"
#include "platform/win32/x11/detail/X11Display.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <X11/Xlib.h>

namespace
{
// Caption height of our frames and the fallback sizes of the window manager's decorations.
constexpr int kCaptionHeight = 22;
constexpr int kFrameWidth = 4;
constexpr int kScrollBarWidth = 17;

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}
} // namespace

int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFrameWidth;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    {
        // A thickness of 0 or less counts as no answer, and 17 is used instead.
        const int thickness = snap::detail::ScrollBarThickness();
        return thickness > 0 ? thickness : kScrollBarWidth;
    }
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    // Caption buttons as large as our caption is high; the small ones of tool windows less.
    case SM_CXSIZE:
    case SM_CYSIZE:
        return kCaptionHeight;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE:
        return kCaptionHeight - 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK:
        return 13;
    // An unknown index also gets past here, so it costs a layout read before the second switch
    // gives 0.
    default:
        break;
    }

    snap::detail::MonitorLayout layout;
    if (!snap::x11::ReadMonitorLayout(&layout))
        return 0;
    const snap::detail::ScreenMonitor& primary = layout.Primary();
    const RECT virtualScreen = layout.VirtualScreen();
    switch (index)
    {
    case SM_CXSCREEN:
        return Width(primary.rect);
    case SM_CYSCREEN:
        return Height(primary.rect);
    case SM_CXFULLSCREEN:
        return Width(primary.work);
    case SM_CYFULLSCREEN:
        // A primary work area 1040 high gives 1018, leaving room for a caption of 22.
        return Height(primary.work) - kCaptionHeight;
    case SM_XVIRTUALSCREEN:
        return virtualScreen.left;
    case SM_YVIRTUALSCREEN:
        return virtualScreen.top;
    case SM_CXVIRTUALSCREEN:
        return Width(virtualScreen);
    case SM_CYVIRTUALSCREEN:
        return Height(virtualScreen);
    case SM_CMONITORS:
        return static_cast<int>(layout.monitors.size());
    default:
        return 0;
    }
}

namespace snap
{
int GetScreenBitsPerPixel()
{
    // Held until the function returns, so that it covers each Xlib call made on the connection
    // below.
    std::lock_guard lock(snap::x11::ConnectionMutex());
    Display* d = snap::x11::Connection();
    if (!d)
        return 0;
    const int depth = DefaultDepth(d, DefaultScreen(d));
    int count = 0;
    // Depth counts the bits that carry colour, bits_per_pixel the storage with its padding: a
    // depth of 24 listed with 32 bits gives 32. The depth itself remains the answer when the list
    // cannot be had or has no entry for it.
    int bits = depth;
    if (XPixmapFormatValues* formats = XListPixmapFormats(d, &count))
    {
        for (int i = 0; i < count; ++i)
            if (formats[i].depth == depth)
                bits = formats[i].bits_per_pixel;
        XFree(formats);
    }
    return bits;
}
} // namespace snap
