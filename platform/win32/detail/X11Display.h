// The layer's own connection to the X server of $DISPLAY, opened on first use and kept
// for the life of the process (XInitThreads first, so any thread may use it under Lock).
// Only *_x11.cpp files use it; X11's own headers stay in those files.
#pragma once

#include <mutex>

struct _XDisplay;

namespace snap::x11
{
// nullptr when no X server can be reached.
_XDisplay* Connection();
// Serialises use of the connection between threads.
std::recursive_mutex& ConnectionMutex();
} // namespace snap::x11
