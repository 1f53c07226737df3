// The layer's X windows: hidden message windows on the layer's own connection, and the
// activation request for a window of the window manager. X11's headers stay in the .cpp.
#pragma once

#include <cstdint>
#include <string>

// cairo's own declaration: its header is not needed to pass a context along.
typedef struct _cairo cairo_t;

namespace snap::x11
{
// An unmapped 1x1 child of the root window with WM_NAME and _NET_WM_NAME set; 0 without
// an X server.
unsigned long CreateHiddenWindow(const std::wstring& title);
// Makes every window in the root-window rectangle repaint it (their exposure), also other
// programs' windows: what was drawn over them on the root window goes. False without an X
// server or for an empty rectangle.
bool ExposeArea(int x, int y, int width, int height);
void SetHiddenWindowTitle(unsigned long window, const std::wstring& title);
void DestroyHiddenWindow(unsigned long window);
// _NET_WM_ICON of one of the layer's X windows from icons' straight RGBA rows, each given
// as width, height and pixels (the window manager and task bars pick the size they show);
// no icons removes the property.
struct IconImage
{
    int width;
    int height;
    const unsigned char* rgba;
};
void SetWindowIcons(unsigned long window, const IconImage* icons, int count);
// _NET_ACTIVE_WINDOW for the client window, with the source indication 2 (a pager or
// task bar, which window managers let through focus-stealing prevention). False without an
// X server or window.
bool RequestActivation(unsigned long window);
// Puts rows of 0x00RRGGBB pixels (width x height, one row after the other) into what cr draws
// on, with their top-left at cr's origin, within cr's clip: XPutImage from where the pixels
// are, so that a large window is not first copied into cairo's shared memory, whose pages a
// first paint takes fresh. False, with nothing drawn, when cr's target is not an X drawable
// of 24-bit 0xRRGGBB pixels, when cr does more than move by whole pixels or when its clip is
// not a list of rectangles; cairo paints the pixels then.
bool PutPixels(cairo_t* cr, const uint32_t* pixels, int width, int height);
} // namespace snap::x11
