#include "pdf/writer/ICMConverter.h"

namespace PDFExport
{
bool ConvertCMYKToRGBByProfile(double, double, double, double, uint8_t*)
{
    return false;
}
} // namespace PDFExport
