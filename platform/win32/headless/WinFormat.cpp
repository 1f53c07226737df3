/*
 * Formats wide text by Windows printf rules, where %s in a wide format means wide text, and copies
 * it into caller buffers for the bounded functions. FormatWinV walks the format and copies plain
 * characters; ParseConversion splits a conversion into its parts, and AppendConversion fetches the
 * argument and renders it. Numbers go through the C library, while text, characters and pointers
 * are padded here. The helpers share one va_list by pointer, so arguments must be taken in the
 * order of the format.
 */
#include "platform/win32/headless/WinFormat.h"

#include "platform/win32/headless/TextConv.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace snap
{
namespace
{
// Made on first use and kept for the life of the process, so that formatting a number needn't
// create a locale.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Formats one numeric conversion through the C library, in the "C" locale.
template <typename T> std::string FormatNumber(const std::string& conversion, T value)
{
    // uselocale affects the calling thread alone. It keeps the decimal point a dot whatever locale
    // the program has set, and the old locale must be put back before returning.
    const locale_t previous = uselocale(CLocale());
    char small[128];
    // snprintf returns the full length even when the text was cut, so a result of 128 or more is
    // formatted again into a string of the right size. A negative result gives empty text.
    int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    std::string out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small)
        out.assign(small, static_cast<size_t>(n));
    else if (n >= 0)
    {
        out.resize(static_cast<size_t>(n) + 1);
        std::snprintf(out.data(), out.size(), conversion.c_str(), value);
        out.resize(static_cast<size_t>(n));
    }
    uselocale(previous);
    return out;
}

// Cuts first, then pads: "abcdef" with precision 2 and width 5 gives three spaces and "ab". A
// negative width or precision means none.
void AppendPadded(std::wstring& out, std::wstring_view text, int width, bool left, int precision)
{
    if (precision >= 0 && static_cast<size_t>(precision) < text.size())
        text = text.substr(0, static_cast<size_t>(precision));
    const size_t pad = width > 0 && static_cast<size_t>(width) > text.size() ? width - text.size() : 0;
    if (!left)
        out.append(pad, L' ');
    out.append(text);
    if (left)
        out.append(pad, L' ');
}

// One conversion of a format: "%[flags][width][.precision][size]type".
struct Conversion
{
    enum class Size
    {
        Default,
        Short,
        Char,
        Long,
        LongLong,
        SizeT,
        LongDouble
    };
    std::string flags;
    // -1 stands for not given, which differs from a precision of 0.
    int width = -1;
    int precision = -1;
    Size size = Size::Default;
    bool narrowText = false;
    bool wideText = false;
    wchar_t type = 0;

    bool Left() const { return flags.find('-') != std::string::npos; }
    // "%", flags, width and precision as the C library takes them.
    std::string Printf() const
    {
        // Flags "-", width 8 and precision 2 give "%-8.2"; the caller adds the size prefix and the
        // type.
        std::string conversion = "%" + flags;
        if (width >= 0)
            conversion += std::to_string(width);
        if (precision >= 0)
            conversion += "." + std::to_string(precision);
        return conversion;
    }
    // %c and %s: wide unless the type is upper case, or the size prefix says otherwise.
    bool NarrowArgument() const { return !wideText && (narrowText || type == L'C' || type == L'S'); }
};

// Reads the conversion that starts after its "%"; a "*" width or precision is taken from ap.
// Returns where the type character is (the end of the format when there is none).
const wchar_t* ParseConversion(const wchar_t* p, va_list* ap, Conversion& c)
{
    // The test of *p is needed because wcschr also finds the terminator, and the loop would then
    // run past the end.
    while (*p && std::wcschr(L"-+ #0", *p))
        c.flags += static_cast<char>(*p++);
    if (*p == L'*')
    {
        c.width = va_arg(*ap, int);
        // A negative width from an argument means left-aligned: -8 becomes the flag "-" and width
        // 8.
        if (c.width < 0)
        {
            c.flags += '-';
            c.width = -c.width;
        }
        ++p;
    }
    else
        for (c.width = *p >= L'0' && *p <= L'9' ? 0 : -1; *p >= L'0' && *p <= L'9'; ++p)
            c.width = c.width * 10 + (*p - L'0');
    if (*p == L'.')
    {
        ++p;
        // A dot without digits means precision 0.
        c.precision = 0;
        if (*p == L'*')
        {
            // A negative value stays as it is and later counts as no precision.
            c.precision = va_arg(*ap, int);
            ++p;
        }
        else
            for (; *p >= L'0' && *p <= L'9'; ++p)
                c.precision = c.precision * 10 + (*p - L'0');
    }
    using Size = Conversion::Size;
    if (*p == L'h')
    {
        ++p;
        c.narrowText = true;
        c.size = Size::Short;
        if (*p == L'h')
            ++p, c.size = Size::Char;
    }
    else if (*p == L'l')
    {
        ++p;
        c.wideText = true;
        c.size = Size::Long;
        if (*p == L'l')
            ++p, c.size = Size::LongLong;
    }
    else if (*p == L'w')
        ++p, c.wideText = true;
    else if (*p == L'I')
    {
        if (p[1] == L'6' && p[2] == L'4')
            p += 3, c.size = Size::LongLong;
        else if (p[1] == L'3' && p[2] == L'2')
            p += 3, c.size = Size::Default;
        else
            ++p, c.size = Size::SizeT;
    }
    else if (*p == L'z' || *p == L'j' || *p == L't')
        ++p, c.size = Size::SizeT;
    else if (*p == L'L')
        ++p, c.size = Size::LongDouble;
    c.type = *p;
    return p;
}

// Takes one argument, whose type must follow from size and type exactly; a wrong width would shift
// the arguments after it. Pointer-sized values are widened to long long so that one "ll" prefix
// serves both.
std::string FormatInteger(const Conversion& c, va_list* ap)
{
    using Size = Conversion::Size;
    const bool isSigned = c.type == L'd' || c.type == L'i';
    const char type = static_cast<char>(c.type);
    const std::string conversion = c.Printf();
    if (c.size == Size::LongLong || c.size == Size::SizeT)
    {
        if (isSigned)
            return FormatNumber(conversion + "ll" + type,
                                static_cast<long long>(c.size == Size::SizeT ? va_arg(*ap, intptr_t)
                                                                             : va_arg(*ap, long long)));
        return FormatNumber(conversion + "ll" + type,
                            static_cast<unsigned long long>(c.size == Size::SizeT
                                                                ? va_arg(*ap, uintptr_t)
                                                                : va_arg(*ap, unsigned long long)));
    }
    if (c.size == Size::Long)
    {
        // The argument is what the conversion names: callers pass a long for %ld, which is
        // 64-bit here (a 32-bit LONG goes with %d).
        if (isSigned)
            return FormatNumber(conversion + "l" + type, va_arg(*ap, long));
        return FormatNumber(conversion + "l" + type, va_arg(*ap, unsigned long));
    }
    // Shorter types arrive promoted to int and are narrowed here: 70000 prints as 4464 with %hd,
    // and 300 as 44 with %hhu.
    int v = va_arg(*ap, int);
    if (c.size == Size::Short)
        v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
    else if (c.size == Size::Char)
        v = isSigned ? static_cast<signed char>(v) : static_cast<unsigned char>(v);
    return isSigned ? FormatNumber(conversion + type, v)
                    : FormatNumber(conversion + type, static_cast<unsigned>(v));
}

// Appends one conversion's text; false for a type this format does not know.
bool AppendConversion(std::wstring& out, const Conversion& c, va_list* ap)
{
    switch (c.type)
    {
    case L'd':
    case L'i':
    case L'u':
    case L'o':
    case L'x':
    case L'X':
        out += WideFromUtf8(FormatInteger(c, ap));
        return true;
    case L'f':
    case L'F':
    case L'e':
    case L'E':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
    {
        const char type = static_cast<char>(c.type);
        if (c.size == Conversion::Size::LongDouble)
            out += WideFromUtf8(FormatNumber(c.Printf() + "L" + type, va_arg(*ap, long double)));
        else
            out += WideFromUtf8(FormatNumber(c.Printf() + type, va_arg(*ap, double)));
        return true;
    }
    case L'p':
    {
        // Sixteen upper-case digits without "0x", as on 64-bit Windows: 0x1234 gives
        // 0000000000001234.
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(*ap, void*))));
        AppendPadded(out, WideFromUtf8(buf), c.width, c.Left(), -1);
        return true;
    }
    case L'c':
    case L'C':
    {
        const int v = va_arg(*ap, int);
        // A narrow character becomes the wide one of the same number, without UTF-8 decoding; the
        // cast through unsigned char keeps bytes above 127 from turning negative.
        const wchar_t ch = c.NarrowArgument() ? static_cast<wchar_t>(static_cast<unsigned char>(v))
                                              : static_cast<wchar_t>(v);
        AppendPadded(out, std::wstring_view(&ch, 1), c.width, c.Left(), -1);
        return true;
    }
    case L's':
    case L'S':
        if (c.NarrowArgument())
        {
            const char* s = va_arg(*ap, const char*);
            AppendPadded(out, s ? WideFromUtf8(s) : std::wstring(L"(null)"), c.width, c.Left(), c.precision);
        }
        else
        {
            // Wide text needs its terminator even when a precision is given, since the view
            // measures it before the cut.
            const wchar_t* s = va_arg(*ap, const wchar_t*);
            AppendPadded(out, s ? std::wstring_view(s) : std::wstring_view(L"(null)"), c.width, c.Left(),
                         c.precision);
        }
        return true;
    // Writes nothing, but takes the argument so that the following ones stay in step.
    case L'n':
        (void)va_arg(*ap, void*);
        return true;
    default:
        return false;
    }
}
} // namespace

// Works on a copy, so the caller's list isn't advanced. The copy also gives a true va_list to
// point at, as a va_list parameter may have decayed to a pointer.
std::wstring FormatWinV(const wchar_t* format, va_list args)
{
    std::wstring out;
    if (!format)
        return out;
    va_list ap;
    va_copy(ap, args);
    for (const wchar_t* p = format; *p;)
    {
        if (*p != L'%')
        {
            out += *p++;
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%')
        {
            out += L'%';
            ++p;
            continue;
        }
        Conversion conversion;
        p = ParseConversion(p, &ap, conversion);
        // The format ended inside a conversion: "abc%5" comes out as written. Leaving here avoids
        // stepping over the terminator.
        if (!conversion.type)
        {
            out.append(start, p);
            break;
        }
        ++p;
        // An unknown conversion keeps the text as written.
        if (!AppendConversion(out, conversion, &ap))
            out.append(start, p);
    }
    va_end(ap);
    return out;
}

std::wstring FormatWin(const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::wstring s = FormatWinV(format, ap);
    va_end(ap);
    return s;
}
} // namespace snap

namespace
{
// Returns the characters written without the terminator, or -1 when the text was cut: "abcd" into
// 4 leaves "abc" and returns -1. The buffer is terminated in both cases.
int CopyBounded(wchar_t* buffer, size_t count, const std::wstring& text)
{
    if (!buffer || count == 0)
        return -1;
    if (text.size() < count)
    {
        std::wmemcpy(buffer, text.data(), text.size());
        buffer[text.size()] = 0;
        return static_cast<int>(text.size());
    }
    std::wmemcpy(buffer, text.data(), count - 1);
    buffer[count - 1] = 0;
    return -1;
}
} // namespace

int vswprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, va_list args)
{
    return CopyBounded(buffer, count, snap::FormatWinV(format, args));
}

int swprintf_s(wchar_t* buffer, size_t count, const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    const int n = vswprintf_s(buffer, count, format, ap);
    va_end(ap);
    return n;
}

// Two limits apply, maxCount to the text and count to the buffer with its terminator. "hello" with
// maxCount 3 and count 10 leaves "hel" and returns -1, though the buffer had room.
int _snwprintf_s(wchar_t* buffer, size_t count, size_t maxCount, const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::wstring text = snap::FormatWinV(format, ap);
    va_end(ap);
    if (text.size() > maxCount)
    {
        text.resize(maxCount);
        CopyBounded(buffer, count, text);
        return -1;
    }
    return CopyBounded(buffer, count, text);
}
