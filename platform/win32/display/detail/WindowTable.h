// Between the window table (Window_wx.cpp) and the window lists (WindowList.cpp). GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

namespace snap::detail
{
// The handle of an X window: ours when it is one of our top-level or hidden windows, else a
// handle for another program's window, the same one each time it is asked for.
HWND HandleOfXWindow(unsigned long xid);
// The X window behind a handle (another program's, a hidden one, or one of our wx top-level
// windows once it has one); 0 for our child windows, which have none of their own.
unsigned long XWindowOf(HWND window);
bool IsForeignWindow(HWND window);
// One of this process's own windows (not another program's, nor one of our other processes').
bool IsWindowMadeHere(HWND window);
// Our own windows whose parent is parent (nullptr: our top-level windows), in the order they
// were made, which is their order top first as Windows keeps children.
std::vector<HWND> OwnChildWindows(HWND parent);
// The top-left of the client area, Windows coordinates.
bool GetClientOrigin(HWND window, POINT* origin);
// The class our window was registered with, else its X window's WM_CLASS class; empty when
// it has neither.
std::wstring ClassNameOf(HWND window);
// False only for our own disabled windows; another program's are taken as enabled.
bool IsWindowEnabledHere(HWND window);
} // namespace snap::detail
