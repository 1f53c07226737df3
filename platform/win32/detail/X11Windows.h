// The layer's X windows: hidden message windows on the layer's own connection, and the
// activation request for a window of the window manager. X11's headers stay in the .cpp.
#pragma once

#include <string>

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
} // namespace snap::x11
