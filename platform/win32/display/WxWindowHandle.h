// The window handles of wx windows, for wx code that hands its windows to code that speaks
// HWND (message-box owners, SetForegroundWindow, WM_SYSCOMMAND to the desktop window).
// GUI thread only. Include only from code built with wxWidgets.
#pragma once

#include "platform/win32/headless/WinTypes.h"

class wxWindow;

namespace snap
{
// The window's handle, made on first request and forgotten when the wx window is destroyed;
// nullptr for a null window.
HWND GetWindowHandle(wxWindow* window);
// The wx window behind a handle; nullptr for hidden, foreign or invalid windows.
wxWindow* GetWxWindow(HWND window);
} // namespace snap
