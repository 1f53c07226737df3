// The text of another program's text view or entry, which has no window of its own to send
// the edit messages to: read through the session's accessibility bus (AT-SPI), where GTK 3
// and 4 programs, and Qt programs with accessibility on, show their widgets.
//
// GetAccessibleText finds the program by the process that states it owns the window
// (_NET_WM_PID of its top-level window), takes that program's window on the bus that holds
// the point and best matches the X window's rectangle, goes down to the innermost object at
// the point, and gives the whole text of the innermost text object on that way: a text view,
// an entry, a terminal, a document's text, or any object the user can edit. A password entry
// gives nothing. The text is cut after 1,048,576 characters.
//
// The bus is the one libatspi finds: AT_SPI_BUS_ADDRESS, else the root window's AT_SPI_BUS
// (which at-spi-bus-launcher sets; the tests start one of their own), else the session bus's
// org.a11y.Bus.
//
// False with an empty text when there is nothing to read: no window, one of this process's
// windows, a window of no stated process, no accessibility bus (looked for again at most
// every 5 seconds, so a bus that starts later is found), no text object at the point, or a
// program that did not answer. Every call on the bus of a brief look (the pointer's moves) waits
// at most 200 ms; a program that let one run out is not asked again by such a look for 10
// seconds, so a hung program slows the pointer once, not at each move. A patient look (a click,
// which the user waits for) waits up to 2 s for each call, whatever brief looks met before. The point is in
// Windows coordinates (Monitor.h). GUI thread (the bus is read from the GLib main context that wx's loop
// runs).
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>

namespace snap
{
enum class AccessibleWait
{
    Brief,
    Patient,
};

bool GetAccessibleText(HWND window, POINT point, std::wstring& text,
                       AccessibleWait wait = AccessibleWait::Brief);
} // namespace snap
