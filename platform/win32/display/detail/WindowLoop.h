// Between the window calls (Window_wx.cpp and its neighbours) and the loops (MessageLoop_wx.cpp).
#pragma once

#include "platform/win32/display/Window.h"

class wxEvent;
#include <vector>

namespace snap::detail
{
// Filter, then dispatch (or end a loop for WM_QUIT). GUI thread.
void DeliverLoopMessage(MSG msg);
// Puts a message at the head of the posted queue.
void PostMessageFirst(const MSG& msg);
// The message of a wx key or mouse event (WM_KEYDOWN / WM_KEYUP, WM_SYSKEY… with Alt, the
// mouse messages) on a wx window, whose handle it makes when the window has none yet. False
// for other events, keys without a virtual key, and the mouse input of the layer's own
// windows, which they deliver themselves. GUI thread.
bool InputMessageOf(const wxEvent& event, MSG& msg);
// The live top-level windows made by CreateWindowExW, hidden ones included, oldest first.
std::vector<HWND> TopLevelWindows();
} // namespace snap::detail
