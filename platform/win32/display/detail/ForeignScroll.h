// Scrolling another program's window as a person would, for the scroll messages that no
// program of ours answers (Window.h): XTest input over the window's client area, and the
// window's pixels on the screen watched until they have settled.
//
// - SB_LINEDOWN / SB_LINEUP: one wheel notch down / up. Where the wheel was seen to move
//   nothing in this window and Page Down did, Page Down / Page Up from then on.
// - SB_PAGEDOWN / SB_PAGEUP: Page Down / Page Up.
// - SB_TOP, and SB_THUMBPOSITION at 0: the wheel up, a burst of notches at a time, until the
//   content stops moving, or shows a picture it showed before on the way (a blinking caret, a
//   glow at the edge: content going one way never shows the same twice), which is then let
//   settle; where the wheel has never moved the window, Page Up the same way, one page at a
//   time (no other key: a program inside a terminal reads Ctrl+Home as a command of its own).
//   SB_BOTTOM the same downwards with Page Down. Asked again right after our input took the
//   window to that end, nothing is played.
// - SB_ENDSCROLL: nothing.
// The wheel goes where the pointer is when that is over the client area, else to the area's
// centre, and the pointer is put back where it was. Keys go to the window with the keyboard
// focus given to it before the first key and the window let settle from its drawing of the
// focus (a terminal's cursor, which a late page would otherwise be taken for); the window, which
// the user picked, keeps the focus, and a key is not played once another window has taken it.
//
// Settled: the client area changed and then stayed the same for a quiet time (learned per
// window from the gaps between the changes of the movement of one notch or key: a window that
// animates its scrolling is waited for longer, one that drew its first change late as long
// again), or did not change at all for kForeignNoMoveMs (longer on a loaded machine, by the
// load per processor, and for a window that has answered late, four times its slowest recent
// answer; 3 s at most). Where the server reports the screen's
// changes (ScreenDamage.h), the area is read only once its reports pause, and before the input
// only where they say it changed since the last call; else it is read as fast as the server
// answers, a quarter of a millisecond apart. Each call returns once the window has settled.
// Windows coordinates; GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>

namespace snap::x11
{
constexpr DWORD kForeignNoMoveMs = 500;

// Whether input can be played at all (XTest) and the window is viewable (what else tells
// whether it scrolls: ForeignScrolling.h).
bool CanScrollForeignWindow(unsigned long window);
// Plays the scroll of code (WM_VSCROLL's codes, ScrollBar.h) on the window; moved tells
// whether the content moved. False (ERROR_NOT_SUPPORTED) for other codes, a thumb position
// other than 0, or when the input cannot be played.
bool ScrollForeignWindow(unsigned long window, WORD code, int position, bool* moved = nullptr);
// Reads the rectangle into pixels (width x height, as ReadScreenPixels) from the picture that
// the last settle read, when the rectangle lies inside the area settled and the server reports
// every drawing (only what it reports drawn there since is read from the screen; the first
// read straight after the settle, with nothing of ours drawn between, takes the picture as
// the settle has just seen it stay); false otherwise, pixels untouched.
bool ReadSettledPixels(const RECT& r, uint32_t* pixels);
// Whether r lies inside the area of the last settle, which ended a moment ago having seen
// nothing change there for its no-move wait.
bool SettledWithoutChange(const RECT& r);
// Whether r lies inside the area of the last settle, which ended a moment ago: whatever the
// input moved there has been drawn.
bool SettledJustNow(const RECT& r);
} // namespace snap::x11
