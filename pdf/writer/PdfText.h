// Number and text forms shared by everything that writes PDF syntax.
#pragma once

#include <string>
#include <string_view>

namespace PDFExport
{
// The number as PDF text: rounded half away from zero to three decimals and written with
// the fewest decimals that show the rounded value (612, 0.5, 1.25, 1.235), "." as the
// decimal separator whatever the user's locale, no exponent, no plus sign, never "-0".
// A value that is not finite is written 0; magnitudes above kPdfNumberLimit are clamped
// to it, so the result always is a plain PDF number.
constexpr double kPdfNumberLimit = 9.0e15;
std::string FormatPdfNumber(double value);
// A colour component as PDF text: as FormatPdfNumber, but with up to eight decimals, so that
// a byte divided by 256 (255 / 256 = 0.99609375) is written exactly.
std::string FormatPdfColorComponent(double value);

// A PDF text string: the bytes FE FF, then every UTF-16 code unit of text, high byte first.
std::string MakePdfTextString(std::wstring_view text);

// The PDFDocEncoding bytes of a password, as the standard security handler takes
// passwords. false, with bytes empty and bad set to the first character that has no
// PDFDocEncoding byte (U+0000 among them, which would end the password), when there is
// one.
bool MakePdfPassword(std::wstring_view text, std::string& bytes, wchar_t* bad = nullptr);
} // namespace PDFExport
