// The names of fonts: base-font names, subset tags, the export options' font lists, and
// the narrow names and texts of fonts as wide text.
#include "pdf/fonts/PdfFont.h"
#include "pdf/fonts/detail/FontCharacters.h"
#include "pdf/fonts/detail/FontNames.h"
#include "platform/win32/gdi/GdiFont.h"

#include <algorithm>
#include <string>

namespace PDFExport
{
using detail::IsSurrogate;

namespace
{
// Builds and compares font names and widens narrow text. Base-font names are a family without
// blanks plus a style suffix such as ",Bold", and the font-list test tries those same suffixes, so
// the two must stay in step. Subset tags are hashed from the name, object number and glyphs used.
// Narrow text is decoded by code page, with a byte-by-byte fallback when decoding fails.
std::string RemoveBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}

// Removes U+0020 only; tabs and no-break spaces stay.
std::wstring RemoveBlanks(std::wstring text)
{
    std::erase(text, L' ');
    return text;
}

// Folds A to Z only, so accented letters must match exactly. The size test comes first because
// std::equal would otherwise read past a shorter b.
bool EqualsIgnoringAsciiCase(const std::wstring& a, const std::wstring& b)
{
    auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](wchar_t x, wchar_t y) { return lower(x) == lower(y); });
}

// Strict UTF-8; false for malformed input.
bool DecodeUtf8(std::string_view bytes, std::wstring& out)
{
    out.clear();
    for (size_t i = 0; i < bytes.size();)
    {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
        // stray continuation byte such as 0x80 fits no pattern and gives 0.
        size_t count = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
        if (count == 0 || i + count > bytes.size())
            return false;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for two, three or four bytes.
        // For C3 A9 that leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        uint32_t value = count == 1 ? lead : lead & (0x7F >> count);
        for (size_t k = 1; k < count; ++k)
        {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (next & 0x3F);
        }
        // The smallest value each length may encode. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        static const uint32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (value < kMinimum[count] || value > 0x10FFFF || IsSurrogate(value))
            return false;
        out.push_back(static_cast<wchar_t>(value));
        i += count;
    }
    return true;
}

// Windows-1252's characters of 0x80..0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

namespace detail
{
// An entry without a style covers all four: "My Font" matches "MyFont,Bold". An entry "My
// Font,Bold" does not match the plain font.
bool MatchesFontList(const std::wstring& base, const PdfFontNameSet& names)
{
    const std::wstring b = RemoveBlanks(base);
    for (const std::wstring& name : names)
        for (const wchar_t* suffix : {L"", L",Bold", L",Italic", L",BoldItalic"})
            if (EqualsIgnoringAsciiCase(b, RemoveBlanks(name + suffix)))
                return true;
    return false;
}

// The set is ordered, so equal input gives an equal tag. The object number tells apart fonts with
// the same name and glyphs, though different input can still share a tag.
std::string MakeSubsetTag(const std::string& baseFont, const std::set<uint32_t>& used, uint32_t number)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](uint8_t byte)
    {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (char c : baseFont)
        mix(static_cast<uint8_t>(c));
    // Taking bytes by shifting, lowest first, makes the tag independent of the machine's byte
    // order.
    for (int shift = 0; shift < 32; shift += 8)
        mix(static_cast<uint8_t>(number >> shift));
    for (uint32_t cid : used)
        for (int shift = 0; shift < 32; shift += 8)
            mix(static_cast<uint8_t>(cid >> shift));
    std::string tag;
    for (int i = 0; i < 6; ++i)
    {
        // Each remainder becomes a letter, 0 for A up to 25 for Z.
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag + "+";
}
} // namespace detail

// Only weights 700, 800 and 900 count as bold; 600 adds nothing. A null request leaves the bare
// family, and a null family an empty name before the suffix.
std::string MakeBaseFontName(const char* family, const LOGFONTW* request)
{
    std::string name = family ? family : "";
    if (request)
    {
        const bool bold = request->lfWeight == 700 || request->lfWeight == 800 || request->lfWeight == 900;
        if (bold)
            name += request->lfItalic ? ",BoldItalic" : ",Bold";
        else if (request->lfItalic)
            name += ",Italic";
    }
    return RemoveBlanks(name);
}

// Code pages 0 and 65001 are read as UTF-8 and 1252 by table; any other takes the fallback. Null
// gives empty text.
std::wstring& MultiByteToWString(std::wstring& out, const char* text, uint32_t codePage)
{
    out.clear();
    if (!text)
        return out;
    const std::string_view bytes(text);
    bool converted = false;
    if (codePage == 0 || codePage == 65001)
        converted = DecodeUtf8(bytes, out);
    else if (codePage == 1252)
    {
        converted = true;
        for (char c : bytes)
        {
            const uint8_t byte = static_cast<uint8_t>(c);
            const char16_t unit = byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
            if (byte >= 0x80 && byte < 0xA0 && !unit)
            {
                // One undefined byte, such as 0x81, sends the whole text to the fallback.
                converted = false;
                break;
            }
            out.push_back(static_cast<wchar_t>(unit));
        }
    }
    if (!converted || out.empty())
    {
        // A failed decoder may have left part of the text in out. The byte 0xE9 alone is malformed
        // UTF-8 and becomes U+00E9 here; the cast through uint8_t prevents sign extension.
        out.clear();
        for (char c : bytes)
            out.push_back(static_cast<wchar_t>(static_cast<uint8_t>(c)));
    }
    return out;
}
} // namespace PDFExport
