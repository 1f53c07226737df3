// Colour-order conversion between the 0xRRGGBB form of option values and colour pickers
// and the Windows COLORREF (bytes red, green, blue, 0).
#pragma once

#include "platform/win32/headless/WinTypes.h"

constexpr COLORREF RgbToColorRef(DWORD rgb)
{
    return RGB(static_cast<BYTE>((rgb >> 16) & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF),
               static_cast<BYTE>(rgb & 0xFF));
}

// The way back: a COLORREF as 0x00RRGGBB (swapping red and blue again).
constexpr DWORD ColorRefToRgb(COLORREF colour)
{
    return (DWORD(GetRValue(colour)) << 16) | (DWORD(GetGValue(colour)) << 8) | DWORD(GetBValue(colour));
}
