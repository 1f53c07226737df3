// Colour-order conversion between the 0xRRGGBB form of option values and colour pickers
// and the Windows COLORREF (bytes red, green, blue, 0).
#pragma once

#include "platform/win32/WinTypes.h"

constexpr COLORREF RgbToColorRef(DWORD rgb)
{
    return RGB(static_cast<BYTE>((rgb >> 16) & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
               static_cast<BYTE>(rgb & 0xFF));
}
