// Rows of a picture in the forms that readers of the kit's pictures work on. Row numbers
// are the kit's: row 0 is the bottom row. out holds width entries (three bytes each for
// colours); an index past the palette reads as black.
#pragma once

#include "platform/cximage/CxImage.h"

namespace cximage
{
// Stored row `row` as blue, green, red bytes, width * 3 of them; alpha is not part of them.
void ExpandRowToBgr(const CxImage& img, DWORD row, BYTE* out);
// The palette indices of row `row` of a picture of 8 bits or fewer, one byte each.
void ExpandRowToIndices(const CxImage& img, DWORD row, BYTE* out);
} // namespace cximage
