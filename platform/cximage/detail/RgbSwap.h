// Pixel rows between the kit's blue-green-red order and PNG's red-green-blue, 16 bytes at a
// time where the processor has SSSE3's byte shuffle.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdint>

namespace cximage
{
// w pixels of three bytes with the first and third swapped, from s to d (not overlapping).
void SwapRedAndBlue(const BYTE* s, BYTE* d, uint32_t w);
// w pixels of four bytes (blue, green, red, unused) to three (red, green, blue).
void BgrxToRgb(const BYTE* s, BYTE* d, uint32_t w);
} // namespace cximage
