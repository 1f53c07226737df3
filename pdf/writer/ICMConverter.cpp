#include "pdf/writer/ICMConverter.h"

namespace PDFExport
{
namespace
{
PdfCMYKConversion g_testConversion = nullptr;
} // namespace

void SetCMYKConversionForTest(PdfCMYKConversion conversion)
{
    g_testConversion = conversion;
}

bool ConvertCMYKToRGBByProfile(double c, double m, double y, double k, uint8_t bgr[3])
{
    return g_testConversion ? g_testConversion(c, m, y, k, bgr) : false;
}
} // namespace PDFExport
