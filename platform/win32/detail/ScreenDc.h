// Screen device contexts of the display library (GdiScreen_x11.cpp), for the painting side.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstdint>

namespace snap::gdi
{
// A DC over the X server's root window: device null for the whole screen in Windows'
// coordinates, else the monitor of that device name. Null without an X server or for an
// unknown device (ERROR_INVALID_PARAMETER).
HDC MakeScreenDc(const wchar_t* device);
// Puts pixels (0x00RRGGBB, top row first, width x height) onto the screen at r (Windows
// coordinates) over every window, without reading the screen first, where the server stores
// every 24-bit colour as it is (32-bit BGRX pixels), so that what the screen took is what was
// put. False, nothing drawn, on any other server or without one.
bool PutScreenPixelsExactly(const RECT& r, const uint32_t* pixels);
} // namespace snap::gdi
