// Screen device contexts of the display library (GdiScreen_x11.cpp), for the painting side.
#pragma once

#include "platform/win32/WinTypes.h"

namespace snap::gdi
{
// A DC over the X server's root window: device null for the whole screen in Windows'
// coordinates, else the monitor of that device name. Null without an X server or for an
// unknown device (ERROR_INVALID_PARAMETER).
HDC MakeScreenDc(const wchar_t* device);
} // namespace snap::gdi
