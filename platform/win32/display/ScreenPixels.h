// A screen rectangle as 32-bit pixels in the caller's memory: 0x00RRGGBB each, top row first,
// width x height of them. The reads go through a top-down DIB section over that memory and a
// copy from the screen DC, so memory of AllocateScreenMemory (Paint.h) is written by the X
// server itself. Inside the area of another program's window that a scroll of ours has just
// settled, the settle's own read serves, mended by what the server reports drawn since
// (detail/ForeignScroll.h). Windows coordinates; GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>

namespace snap
{
// Reads the rectangle into pixels, which hold at least its width x height. False for an empty
// rectangle or when the screen cannot be read.
bool ReadScreenPixels(const RECT& r, uint32_t* pixels);
// Draws pixels onto the screen there, over every window; pixels become what the screen took
// (0x00RRGGBB), which differs from what was drawn on displays of fewer colours, where the
// rectangle is read back for it.
bool PaintScreenPixels(const RECT& r, uint32_t* pixels);
// Whether the scroll that the layer has just played on another program's window, inside
// whose area r lies, was followed by no change at all for the whole time that tells an end
// (detail/ForeignScroll.h): that window is drawing nothing more for it.
bool ScreenStillAfterScroll(const RECT& r);
// Whether the scroll just played on another program's window, inside whose area r lies, was
// waited for until that window had drawn what it moved (detail/ForeignScroll.h). False where
// a program answered the scroll message itself: it may still be drawing.
bool ScreenSettledAfterScroll(const RECT& r);
} // namespace snap
