// Between the window table (Window_wx.cpp), the scroll bars (ScrollBar_wx.cpp) and the system
// metrics: the scrolled client of a top-level window with scroll bars. GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

class wxWindow;

namespace snap::detail
{
// The child that is the client area of a top-level window with WS_HSCROLL / WS_VSCROLL;
// null for every other window.
wxWindow* ScrolledClientOf(HWND window);
// Once, when that client is made: its bars start hidden and the user's scrolling becomes
// WM_HSCROLL / WM_VSCROLL to window.
void BindScrollBars(HWND window, wxWindow* client);
// The client area of such a window from its bars' state; false for other windows.
bool GetScrolledClientSize(HWND window, int* width, int* height);
// The width of a vertical bar (the height of a horizontal one) as wx lays them out; -1 before
// wx has started.
int ScrollBarThickness();
} // namespace snap::detail
