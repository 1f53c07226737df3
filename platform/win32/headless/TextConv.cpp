/*
 * Converts text between wide strings, UTF-8 and UTF-16, the last as code units or as little-endian
 * bytes. UTF-8 output is built by AppendUtf8, one character at a time. The two UTF-16 byte
 * functions have a quick path for text that needs no surrogates and otherwise go through
 * Utf16FromWide or WideFromUtf16. The functions share no state beyond constants.
 */
#include "platform/win32/headless/TextConv.h"

#include <algorithm>

namespace snap
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

// A negative wchar_t, cast to char32_t by the callers, is a huge number and fails the first test.
bool IsValidScalar(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The lead byte's top bits give the length, and each further byte carries six bits. U+20AC takes
// three bytes: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (!IsValidScalar(c))
        c = kReplacement;
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
} // namespace

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text)
        AppendUtf8(out, static_cast<char32_t>(w));
    return out;
}

std::wstring WideFromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n)
    {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80)
        {
            out += static_cast<wchar_t>(b0);
            ++i;
            continue;
        }
        int len = 0;
        char32_t c = 0;
        char32_t min = 0;
        // The lead byte fixes the length, the first payload bits and the smallest value that
        // length may encode. Bytes 80 to BF and F8 to FF match no form and keep len at 0.
        if ((b0 & 0xE0) == 0xC0)
            len = 2, c = b0 & 0x1F, min = 0x80;
        else if ((b0 & 0xF0) == 0xE0)
            len = 3, c = b0 & 0x0F, min = 0x800;
        else if ((b0 & 0xF8) == 0xF0)
            len = 4, c = b0 & 0x07, min = 0x10000;
        // Starts at 1 so that a bad lead byte is consumed as well; otherwise the loop would not
        // advance.
        int got = 1;
        if (len)
        {
            while (got < len && i + got < n && (static_cast<unsigned char>(bytes[i + got]) & 0xC0) == 0x80)
            {
                c = (c << 6) | (static_cast<unsigned char>(bytes[i + got]) & 0x3F);
                ++got;
            }
        }
        // c < min refuses overlong forms: C0 80 decodes to 0, below 0x80. In E2 82 41 got stops at
        // 2, so two bytes become one U+FFFD and 41 is read next as "A".
        if (!len || got < len || c < min || !IsValidScalar(c))
        {
            // One replacement per maximal bad prefix, then resynchronise.
            out += static_cast<wchar_t>(kReplacement);
            i += got;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += len;
    }
    return out;
}

std::u16string Utf16FromWide(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : text)
    {
        auto c = static_cast<char32_t>(w);
        if (!IsValidScalar(c))
            c = kReplacement;
        if (c < 0x10000)
            out += static_cast<char16_t>(c);
        else
        {
            // The 20 bits left are split into two halves of ten: U+1F600 leaves F600, which gives
            // D83D and DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

std::wstring WideFromUtf16(std::u16string_view units)
{
    std::wstring out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t u = units[i];
        // D83D DE00 joins to U+1F600, and the extra step skips the second unit. A lone half is
        // replaced alone; the unit after it is still read by itself.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
        {
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
            out += static_cast<wchar_t>(kReplacement);
        else
            out += static_cast<wchar_t>(u);
    }
    return out;
}

std::vector<uint8_t> Utf16LeBytesFromWide(std::wstring_view text)
{
    // Most texts have no character outside the first plane's non-surrogate part: those
    // are their own code unit, written at once.
    if (std::all_of(text.begin(), text.end(), [](wchar_t w) { return static_cast<char32_t>(w) < 0xD800; }))
    {
        std::vector<uint8_t> out(text.size() * 2);
        for (size_t i = 0; i < text.size(); ++i)
        {
            out[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
            out[2 * i + 1] = static_cast<uint8_t>(static_cast<char32_t>(text[i]) >> 8);
        }
        return out;
    }
    const std::u16string units = Utf16FromWide(text);
    std::vector<uint8_t> out;
    out.reserve(units.size() * 2);
    for (char16_t u : units)
    {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
    return out;
}

std::wstring WideFromUtf16LeBytes(const uint8_t* bytes, size_t count)
{
    // Without surrogates every code unit is its character.
    bool plain = true;
    // The high byte of each unit sits at an odd index, and D8 to DF there marks a surrogate.
    for (size_t i = 1; i < count && plain; i += 2)
        plain = bytes[i] < 0xD8 || bytes[i] > 0xDF;
    if (plain)
    {
        std::wstring out(count / 2, L'\0');
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<wchar_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return out;
    }
    std::u16string units;
    units.reserve(count / 2);
    for (size_t i = 0; i + 1 < count; i += 2)
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return WideFromUtf16(units);
}
// Stops at the first character that does not fit, even if a later one would. "aé" with maxBytes 2
// gives "a", since é would make it 3 bytes.
std::string Utf8PrefixFromWide(std::wstring_view text, size_t maxBytes)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const std::string one = Utf8FromWide(text.substr(i, 1));
        if (bytes.size() + one.size() > maxBytes)
            break;
        bytes += one;
    }
    return bytes;
}
} // namespace snap
