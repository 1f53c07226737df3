#include "pdf/writer/PdfText.h"

#include "platform/win32/TextConv.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace PDFExport
{
std::string FormatPdfNumber(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    else if (value > kPdfNumberLimit)
        value = kPdfNumberLimit;
    else if (value < -kPdfNumberLimit)
        value = -kPdfNumberLimit;

    // Rounded through an integer count of thousandths, so that -0.0004 becomes 0, not -0.
    const int64_t thousandths =
        static_cast<int64_t>(value > 0 ? std::trunc(value * 1000.0 + 0.5) : std::trunc(value * 1000.0 - 0.5));
    const double rounded = static_cast<double>(thousandths) / 1000.0;

    int decimals = 3;
    if (rounded == std::trunc(rounded))
        decimals = 0;
    else if (rounded * 10.0 == std::trunc(rounded * 10.0))
        decimals = 1;
    else if (rounded * 100.0 == std::trunc(rounded * 100.0))
        decimals = 2;

    // to_chars never consults the locale.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string MakePdfTextString(std::wstring_view text)
{
    const std::u16string units = snap::Utf16FromWide(text);
    std::string bytes;
    bytes.reserve(2 + 2 * units.size());
    bytes.push_back(static_cast<char>(0xFE));
    bytes.push_back(static_cast<char>(0xFF));
    for (const char16_t unit : units)
    {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}
} // namespace PDFExport
