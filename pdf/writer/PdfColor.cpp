/*
 * Fits a colour's component list to its kind and clamps RGB values to the unit range. CPdfColor
 * stores what it is given; only RgbTriple clamps.
 */
#include "pdf/writer/PdfColor.h"

#include <algorithm>

namespace PDFExport
{
double ClampUnit(double value)
{
    // NaN compares false both ways and would pass std::clamp unchanged.
    if (!(value > 0.0))
        return 0.0;
    return value < 1.0 ? value : 1.0;
}

bool CPdfColor::SetKind(int newKind)
{
    if (newKind < 0 || newKind > 11)
        return false;
    // Stored before the switch, so kinds such as 9 return false and yet have replaced the old
    // kind.
    kind = newKind;
    switch (newKind)
    {
    case kPdfColorGray:
    case kPdfColorIndexed:
        components.resize(1, 0.0);
        return true;
    case kPdfColorRGB:
        // Gray {0.2} becomes {0.2, 0.0, 0.0}; going back to gray keeps 0.2.
        components.resize(3, 0.0);
        return true;
    case kPdfColorCMYK:
        components.resize(4, 0.0);
        return true;
    case kPdfColorPattern:
        components.clear();
        name.clear();
        return true;
    default:
        return false;
    }
}

void CPdfColor::SetRGB(double r, double g, double b)
{
    // name and bitsPerComponent keep their earlier values.
    kind = kPdfColorRGB;
    components = {r, g, b};
}

void CPdfColor::SetCMYK(double c, double m, double y, double k)
{
    kind = kPdfColorCMYK;
    components = {c, m, y, k};
}

void RgbTriple::Set(double red, double green, double blue)
{
    r = ClampUnit(red);
    g = ClampUnit(green);
    b = ClampUnit(blue);
}
} // namespace PDFExport
