// Screen device contexts of the display library (GdiScreen_x11.cpp), for the painting side.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct _XDisplay;

namespace snap::gdi
{
// A screen pixel has no alpha: its fourth byte is whatever the X server kept there. Copies
// count pixels without it (from may be to).
inline void CopyWithoutFourthBytes(const uint32_t* from, uint32_t* to, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i] & 0x00FFFFFFu;
}

// A DC over the X server's root window: device null for the whole screen in Windows'
// coordinates, else the monitor of that device name. Null without an X server or for an
// unknown device (ERROR_INVALID_PARAMETER).
HDC MakeScreenDc(const wchar_t* device);
// Puts pixels (0x00RRGGBB, top row first, width x height) onto the screen at r (Windows
// coordinates) over every window, without reading the screen first, where the server stores
// every 24-bit colour as it is (32-bit BGRX pixels), so that what the screen took is what was
// put. False, nothing drawn, on any other server or without one.
bool PutScreenPixelsExactly(const RECT& r, const uint32_t* pixels);
// Reads the rectangle root (root coordinates) into pixels (0x00RRGGBB, width x height)
// through a shared image of its own attached to display, a connection of the layer other than
// its main one, that grows to the largest read so far; readRequest becomes the number of the
// read's request. False, pixels untouched, where the server shares no memory with the
// process, keeps other pixels than 32-bit BGRX or fails the read. The caller locks display.
bool ReadRootShared(_XDisplay* display, const RECT& root, uint32_t* pixels, unsigned long& readRequest);
// ReadRootShared straight into memory of AllocateRootPixels for display, where the server
// writes the pixels itself, without a copy: each pixel's fourth byte is whatever the server
// kept there. False, nothing read, for other memory or where the read fails.
bool ReadRootInPlace(_XDisplay* display, const RECT& root, uint32_t* pixels, unsigned long& readRequest);
// Memory for count pixels in a segment attached to display, for ReadRootInPlace; null where the
// server shares no memory with the process. The caller locks display.
uint32_t* AllocateRootPixels(_XDisplay* display, size_t count);
// Gives back memory of AllocateRootPixels; false for other memory, which stays.
bool FreeRootPixels(_XDisplay* display, uint32_t* pixels);
} // namespace snap::gdi
