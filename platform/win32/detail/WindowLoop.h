// Between the window table (Window_wx.cpp) and the loops (MessageLoop_wx.cpp).
#pragma once

#include "platform/win32/Window.h"

#include <vector>

namespace snap::detail
{
// Filter, then dispatch (or end a loop for WM_QUIT). GUI thread.
void DeliverLoopMessage(MSG msg);
// Puts a message at the head of the posted queue.
void PostMessageFirst(const MSG& msg);
// The live top-level windows made by CreateWindowExW, hidden ones included, oldest first.
std::vector<HWND> TopLevelWindows();
} // namespace snap::detail
