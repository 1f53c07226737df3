/*
 * Turns numbers, text and passwords into the bytes a PDF holds. The two number functions round
 * first and then print no more decimals than the rounded value needs. Text strings become UTF-16,
 * while passwords become one byte per character through PdfDocByte, which can fail. No state is
 * kept between calls.
 */
#include "pdf/writer/PdfText.h"

#include "platform/win32/headless/TextConv.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace PDFExport
{
std::string FormatPdfNumber(double value)
{
    // NaN and the infinities have no form as a PDF number, so they become 0.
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

    // The fewest decimals that still show the rounded value: 0.9996 has become 1 and needs none,
    // 2.5 needs one, 0.25 two.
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

std::string FormatPdfColorComponent(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1.0e6)
        return FormatPdfNumber(value);
    // Counts steps of 1e-8: a third gives 33333333 steps and prints as 0.33333333.
    const double steps = value > 0 ? std::trunc(value * 1.0e8 + 0.5) : std::trunc(value * 1.0e8 - 0.5);
    // Without this, -1e-9 would come out as -0.
    if (steps == 0.0)
        return "0";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, steps / 1.0e8, std::chars_format::fixed, 8);
    std::string text(buffer, result.ptr);
    // The decimal point ends the loop, so zeros before it survive: 10.00000000 becomes 10.
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string MakePdfTextString(std::wstring_view text)
{
    const std::u16string units = snap::Utf16FromWide(text);
    std::string bytes;
    bytes.reserve(2 + 2 * units.size());
    // The byte order mark FE FF, then the units with the high byte first: "A" gives FE FF 00 41,
    // and empty text gives the mark alone.
    bytes.push_back(static_cast<char>(0xFE));
    bytes.push_back(static_cast<char>(0xFF));
    for (const char16_t unit : units)
    {
        bytes.push_back(static_cast<char>(unit >> 8));
        bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    return bytes;
}
namespace
{
// The characters of PDFDocEncoding bytes 0x18 to 0x1F and 0x80 to 0xA0 (0x9F has none);
// 0x09, 0x0A, 0x0D, 0x20 to 0x7E and 0xA1 to 0xFF (but 0xAD) are the same as in Unicode.
constexpr char16_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kHigh[33] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039,
                                0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A,
                                0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160, 0x0178, 0x017D, 0x0131,
                                0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

int PdfDocByte(wchar_t c)
{
    if (c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) ||
        (c >= 0xA1 && c <= 0xFF && c != 0xAD))
        return static_cast<int>(c);
    // Has to come before the table search, as the empty slot for 0x9F holds 0 and would match.
    if (c == 0)
        return -1;
    for (int i = 0; i < 8; ++i)
        if (c == kLow[i])
            return 0x18 + i;
    // The euro sign, 0x20AC, is entry 32 and gives 0x80 + 32 = 0xA0.
    for (int i = 0; i < 33; ++i)
        if (c == kHigh[i])
            return 0x80 + i;
    return -1;
}
} // namespace

bool MakePdfPassword(std::wstring_view text, std::string& bytes, wchar_t* bad)
{
    std::string result;
    result.reserve(text.size());
    for (const wchar_t c : text)
    {
        const int byte = PdfDocByte(c);
        if (byte < 0)
        {
            // One character without a byte fails the whole password; the caller gets empty bytes
            // and, through bad, the first such character.
            bytes.clear();
            if (bad)
                *bad = c;
            return false;
        }
        result.push_back(static_cast<char>(byte));
    }
    bytes.swap(result);
    return true;
}
} // namespace PDFExport
