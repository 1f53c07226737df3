/*
 * Turns the raw bytes of an XML document into UTF-8 before parsing. The encoding is found from a
 * byte order mark, then from the pattern of zero bytes at the start, and last from the name in the
 * declaration, with UTF-8 as the default. Each path checks what it decodes and stops at the first
 * bad character. Error offsets count bytes in the UTF-8 output, which on failure still holds text
 * for the caller to quote.
 */
#include "platform/msxml/detail/XmlEncoding.h"

#include <cstdint>

namespace snap::xml
{
namespace
{
// Does not check cp: callers pass a code point up to 0x10FFFF that is no surrogate. U+20AC, for
// instance, takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

DecodeResult Fail(const wchar_t* reason, size_t offset)
{
    return DecodeResult{false, reason, offset};
}

const wchar_t* const kInvalidCharacter = L"An invalid character was found in the document.";

// Validates UTF-8 in place: length of the valid prefix, or npos when all is valid.
size_t FirstInvalidUtf8(std::string_view s)
{
    size_t i = 0;
    while (i < s.size())
    {
        const auto b = static_cast<unsigned char>(s[i]);
        // A zero byte is valid UTF-8 but not allowed in XML, so it counts as invalid here.
        if (b == 0)
            return i;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        // n is the number of continuation bytes to follow, and min the smallest code point that
        // needs this length.
        size_t n = 0;
        uint32_t cp = 0, min = 0;
        if ((b & 0xE0) == 0xC0)
            n = 1, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0)
            n = 2, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0)
            n = 3, cp = b & 0x07, min = 0x10000;
        else
            return i;
        for (size_t k = 1; k <= n; ++k)
        {
            if (i + k >= s.size())
                return i;
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms, values beyond Unicode and surrogates: C0 80 decodes to 0, below
        // its min of 0x80, and ED A0 80 decodes to 0xD800. The index returned is that of the
        // sequence's first byte.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += n + 1;
    }
    return std::string_view::npos;
}

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The encoding named by an 8-bit document's declaration, lower-cased; empty without one.
std::string DeclaredEncoding(std::string_view s)
{
    // A declaration counts only at the very start. A missing or malformed one gives an empty name,
    // which DecodeXmlBytes treats as UTF-8.
    if (s.substr(0, 5) != "<?xml")
        return std::string();
    const size_t end = s.find("?>");
    const std::string_view decl = s.substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return std::string();
    at += 8;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        return std::string();
    ++at;
    while (at < decl.size() && (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return std::string();
    // The value ends at the same kind of quote that opened it.
    const char quote = decl[at++];
    const size_t close = decl.find(quote, at);
    if (close == std::string_view::npos)
        return std::string();
    return LowerAscii(decl.substr(at, close - at));
}

// Decodes units of 2 or 4 bytes, without a byte order mark, and appends to out. A failure leaves
// in out what came before it, so out.size() is the error's offset.
DecodeResult DecodeWide(std::string_view bytes, size_t unit, bool bigEndian, std::string& out)
{
    auto read = [&](size_t at)
    {
        uint32_t v = 0;
        for (size_t k = 0; k < unit; ++k)
        {
            // Takes the most significant byte first in either order: the little-endian bytes 34 12
            // give 0x1234.
            const auto b = static_cast<unsigned char>(bytes[at + (bigEndian ? k : unit - 1 - k)]);
            v = (v << 8) | b;
        }
        return v;
    };
    size_t i = 0;
    while (i + unit <= bytes.size())
    {
        uint32_t cp = read(i);
        i += unit;
        // A high surrogate must be followed by a low one. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600.
        if (unit == 2 && cp >= 0xD800 && cp <= 0xDBFF)
        {
            if (i + 2 > bytes.size())
                return Fail(kInvalidCharacter, out.size());
            const uint32_t low = read(i);
            if (low < 0xDC00 || low > 0xDFFF)
                return Fail(kInvalidCharacter, out.size());
            i += 2;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        // A surrogate left at this point is a low one without its partner, or one written as a
        // 4-byte unit; neither is a character.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return Fail(kInvalidCharacter, out.size());
        AppendUtf8(out, cp);
    }
    // Fewer bytes than a unit are left over.
    if (i != bytes.size())
        return Fail(L"The document ends in the middle of a character.", out.size());
    return DecodeResult();
}
} // namespace

DecodeResult DecodeXmlBytes(std::string_view bytes, std::string& utf8)
{
    utf8.clear();
    // Past the end this gives 0x100, which equals no byte. It does pass a "!= 0" test, so the
    // tests below that use one check the size as well.
    auto at = [&](size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };

    // Order matters: FF FE 00 00 also begins with the 2-byte mark FF FE, so the 4-byte marks are
    // tested first. Without a mark, the zeros around an ASCII first character show unit and byte
    // order, as 00 3C does for big-endian UTF-16. After a UTF-8 mark the declaration is still read
    // below.
    if (at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        bytes.remove_prefix(3);
    else if (at(0) == 0 && at(1) == 0 && at(2) == 0xFE && at(3) == 0xFF)
        return DecodeWide(bytes.substr(4), 4, true, utf8);
    else if (at(0) == 0xFF && at(1) == 0xFE && at(2) == 0 && at(3) == 0)
        return DecodeWide(bytes.substr(4), 4, false, utf8);
    else if (at(0) == 0xFE && at(1) == 0xFF)
        return DecodeWide(bytes.substr(2), 2, true, utf8);
    else if (at(0) == 0xFF && at(1) == 0xFE)
        return DecodeWide(bytes.substr(2), 2, false, utf8);
    else if (bytes.size() >= 4 && at(0) == 0 && at(1) == 0 && at(2) == 0 && at(3) != 0)
        return DecodeWide(bytes, 4, true, utf8);
    else if (bytes.size() >= 4 && at(0) != 0 && at(1) == 0 && at(2) == 0 && at(3) == 0)
        return DecodeWide(bytes, 4, false, utf8);
    else if (bytes.size() >= 2 && at(0) == 0 && at(1) != 0)
        return DecodeWide(bytes, 2, true, utf8);
    else if (bytes.size() >= 2 && at(0) != 0 && at(1) == 0)
        return DecodeWide(bytes, 2, false, utf8);

    const std::string declared = DeclaredEncoding(bytes);
    if (declared.empty() || declared == "utf-8" || declared == "utf8")
    {
        const size_t bad = FirstInvalidUtf8(bytes);
        // The whole text is kept even when it is invalid, so the caller can quote the line with
        // the error.
        utf8.assign(bytes);
        return bad == std::string_view::npos ? DecodeResult() : Fail(kInvalidCharacter, bad);
    }
    if (declared == "iso-8859-1" || declared == "iso8859-1" || declared == "iso_8859-1" ||
        declared == "latin1" || declared == "latin-1" || declared == "l1")
    {
        // Latin-1 byte values are the code points themselves: E9 becomes C3 A9. The output can
        // outgrow the input, so errors are placed by utf8.size().
        for (char c : bytes)
        {
            if (c == 0)
                return Fail(kInvalidCharacter, utf8.size());
            AppendUtf8(utf8, static_cast<unsigned char>(c));
        }
        return DecodeResult();
    }
    if (declared == "us-ascii" || declared == "ascii")
    {
        for (char c : bytes)
        {
            if (c == 0 || static_cast<unsigned char>(c) >= 0x80)
                return Fail(kInvalidCharacter, utf8.size());
            utf8 += c;
        }
        return DecodeResult();
    }
    // Reached with 8-bit text, so a declaration naming a 16-bit or 32-bit encoding contradicts the
    // bytes. The undecoded bytes are kept for the error report, which points to the start.
    utf8.assign(bytes);
    if (declared.rfind("utf-16", 0) == 0 || declared.rfind("utf-32", 0) == 0 || declared.rfind("ucs", 0) == 0)
        return Fail(L"The document's bytes do not match the encoding its declaration names.", 0);
    return Fail(L"The encoding named by the document's declaration is not supported.", 0);
}
} // namespace snap::xml
