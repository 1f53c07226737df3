// Between the window table (Window_wx.cpp) and the loops (MessageLoop_wx.cpp).
#pragma once

#include "platform/win32/Window.h"

namespace snap::detail
{
// Filter, then dispatch (or end a loop for WM_QUIT). GUI thread.
void DeliverLoopMessage(MSG msg);
// Puts a message at the head of the posted queue.
void PostMessageFirst(const MSG& msg);
} // namespace snap::detail
