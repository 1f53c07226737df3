// Conversion of CMYK colours to RGB through colour profiles. Until a colour-management
// back end is built in, no transform exists and every call answers false, so the colour
// spaces use their fixed formula.
#pragma once

#include <cstdint>

namespace PDFExport
{
// c, m, y, k in [0, 1] (callers clamp); true with the bytes blue, green, red in bgr.
bool ConvertCMYKToRGBByProfile(double c, double m, double y, double k, uint8_t bgr[3]);

// Test seam: a conversion that stands in for the colour profiles (null: none again).
using PdfCMYKConversion = bool (*)(double c, double m, double y, double k, uint8_t bgr[3]);
void SetCMYKConversionForTest(PdfCMYKConversion conversion);
} // namespace PDFExport
