// The screen's changes as the X server reports them (its DAMAGE extension: every drawing on
// the root window, other programs' included), on a connection of the layer's own, so that a
// change is seen the moment it is drawn, without reading the screen and without the program's
// loop. The watch starts on first use and stays for the life of the process. Windows screen
// coordinates; GUI thread.
#pragma once

#include "platform/win32/WinTypes.h"

#include <chrono>

namespace snap::x11
{
// Whether the server reports the screen's changes.
bool ScreenDamageWatched();
// Takes the changes reported so far (every drawing that the server did before this call):
// changed becomes the smallest rectangle that holds those inside area, empty when there were
// none. False when the server reports no changes.
bool CollectScreenDamage(const RECT& area, RECT& changed);
// Waits until the server reports a change inside area, or until the time; true when one came.
bool WaitForScreenDamage(const RECT& area, std::chrono::steady_clock::time_point until);
} // namespace snap::x11
