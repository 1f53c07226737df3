// The mouse cursor of the screen, read from the X server of $DISPLAY (the layer's own
// connection), positions in Windows coordinates (Monitor.h: the primary monitor's top-left is
// 0,0). The cursor image is the one the server shows now, whichever program set it, read
// through XFixes. Without an X server (or XFixes) the calls fail. Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>
#include <vector>

BOOL GetCursorPos(LPPOINT point);
// Windows' display counter: the cursor is shown while it is 0 or more (it starts at 0).
// Going below 0 hides the cursor on the whole screen (XFixes), coming back to 0 shows it
// again; the server also shows it again when this process ends. Returns the new counter.
int ShowCursor(BOOL show);

namespace snap
{
// The current cursor image: width x height ARGB pixels (0xAARRGGBB, straight alpha), rows top
// first, with the hot spot inside the image and the pointer position in Windows coordinates.
// The cursor's top-left on the screen is position - hotSpot.
struct CursorImage
{
    int width = 0;
    int height = 0;
    POINT hotSpot{};
    POINT position{};
    std::vector<uint32_t> argb;
};

// False (image untouched) without an X server or XFixes.
bool GetCursorImage(CursorImage* image);
} // namespace snap
