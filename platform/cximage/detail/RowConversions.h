// Row conversions shared by the depth changes, the transforms and the codecs.
#pragma once

#include "platform/cximage/CxImage.h"
#include "platform/cximage/ExpandedRows.h"

namespace cximage
{
// Stores width blue, green, red triples into a 16-, 24- or 32-bit image's row.
void StoreBgrRow(CxImage& img, DWORD row, const BYTE* bgr);
// A copy of src with 24 bits per pixel (alpha kept); FALSE with a message on failure.
bool CopyAs24(const CxImage& src, CxImage& out);
// Luminance 0.299 R + 0.587 G + 0.114 B in integers.
inline BYTE Luminance(BYTE r, BYTE g, BYTE b)
{
    return static_cast<BYTE>((r * 77 + g * 150 + b * 29 + 128) >> 8);
}
} // namespace cximage
