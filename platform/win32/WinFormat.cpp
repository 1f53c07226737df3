/*
 * Formats wide text by the rules of Microsoft's printf family, where they differ from the C
 * library's. FormatWinV walks the format once, takes each argument by its size prefix, and
 * rebuilds numeric conversions as narrow ones for snprintf; text, characters and pointers are
 * padded here instead. The bounded functions at the end first build the whole text in memory and
 * then copy what fits, so a short buffer never limits the formatting itself. Arguments must match
 * the format in type and order, since nothing can check them.
 */
#include "platform/win32/WinFormat.h"

#include "platform/win32/TextConv.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale.h>

namespace snap
{
namespace
{
// Made once, on first use, and kept for the life of the process, so a thread may have it in use at
// any time.
locale_t CLocale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Formats one numeric conversion through the C library, in the "C" locale.
template <typename T> std::string FormatNumber(const std::string& conversion, T value)
{
    // uselocale changes the calling thread only, so numbers get a '.' as decimal point whatever
    // language the program has set, and other threads notice nothing. The previous locale must be
    // put back before returning.
    const locale_t previous = uselocale(CLocale());
    char small[128];
    int n = std::snprintf(small, sizeof small, conversion.c_str(), value);
    std::string out;
    // snprintf returns the length it needed, without the terminator. "%200d" needs 200, more than
    // small holds, so the text is formatted again into 201 characters and the terminator is then
    // cut off. A negative result, an error, leaves the text empty.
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

// Precision cuts the text first and width then pads what is left: "hello" with width 6 and
// precision 3 becomes three spaces and "hel". A negative precision means no cut, and a width of
// zero or less means no padding.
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
} // namespace

std::wstring FormatWinV(const wchar_t* format, va_list args)
{
    std::wstring out;
    if (!format)
        return out;
    va_list ap;
    // The arguments are read from a copy, so the caller's list is not advanced and still needs its
    // own va_end.
    va_copy(ap, args);
    for (const wchar_t* p = format; *p;)
    {
        if (*p != L'%')
        {
            out += *p++;
            continue;
        }
        // start marks the '%', so that a conversion that cannot be carried out can be copied out
        // as it was written.
        const wchar_t* start = p++;
        if (*p == L'%')
        {
            out += L'%';
            ++p;
            continue;
        }
        // Flags are taken before the width, so the 0 of "%08d" is a flag and the width is 8.
        std::string flags;
        while (*p && std::wcschr(L"-+ #0", *p))
            flags += static_cast<char>(*p++);
        int width = -1;
        if (*p == L'*')
        {
            // Star arguments come before the value, width first: "%*.*f" with 8, 2 and 3.14159
            // gives four spaces and "3.14". A negative width means left alignment, as in C.
            width = va_arg(ap, int);
            if (width < 0)
            {
                flags += '-';
                width = -width;
            }
            ++p;
        }
        else
            for (width = *p >= L'0' && *p <= L'9' ? 0 : -1; *p >= L'0' && *p <= L'9'; ++p)
                width = width * 10 + (*p - L'0');
        // -1 stands for no precision, which differs from 0: "%.s" prints nothing of its text, "%s"
        // all of it. A negative star argument also counts as none.
        int precision = -1;
        if (*p == L'.')
        {
            ++p;
            precision = 0;
            if (*p == L'*')
            {
                precision = va_arg(ap, int);
                ++p;
            }
            else
                for (; *p >= L'0' && *p <= L'9'; ++p)
                    precision = precision * 10 + (*p - L'0');
        }
        // Size prefix.
        enum Size
        {
            Default,
            Short,
            Char,
            Long,
            LongLong,
            SizeT,
            LongDouble
        } size = Default;
        // The h, l and w prefixes also choose the character type of %c and %s; for integers h and
        // l set the size, while w leaves it at int.
        bool narrowText = false, wideText = false;
        if (*p == L'h')
        {
            ++p;
            narrowText = true;
            size = Short;
            if (*p == L'h')
                ++p, size = Char;
        }
        else if (*p == L'l')
        {
            ++p;
            wideText = true;
            size = Long;
            if (*p == L'l')
                ++p, size = LongLong;
        }
        else if (*p == L'w')
            ++p, wideText = true;
        else if (*p == L'I')
        {
            if (p[1] == L'6' && p[2] == L'4')
                p += 3, size = LongLong;
            else if (p[1] == L'3' && p[2] == L'2')
                p += 3, size = Default;
            else
                ++p, size = SizeT;
        }
        else if (*p == L'z' || *p == L'j' || *p == L't')
            ++p, size = SizeT;
        else if (*p == L'L')
            ++p, size = LongDouble;

        const wchar_t conv = *p;
        if (!conv)
        {
            // The format ended inside a conversion, as in "50%"; the unfinished part is kept as
            // text and no value is taken for it.
            out.append(start, p);
            break;
        }
        ++p;
        // Width and precision go in as digits, since the stars were already resolved: "%-*d" with
        // width 6 becomes "%-6d" and FormatNumber needs only the value.
        std::string conversion = "%" + flags;
        if (width >= 0)
            conversion += std::to_string(width);
        if (precision >= 0)
            conversion += "." + std::to_string(precision);
        const bool left = flags.find('-') != std::string::npos;

        switch (conv)
        {
        case L'd':
        case L'i':
        case L'u':
        case L'o':
        case L'x':
        case L'X':
        {
            const bool isSigned = conv == L'd' || conv == L'i';
            const char c = static_cast<char>(conv);
            std::string s;
            if (size == LongLong || size == SizeT)
            {
                if (isSigned)
                    s = FormatNumber(
                        conversion + "ll" + c,
                        static_cast<long long>(size == SizeT ? va_arg(ap, intptr_t) : va_arg(ap, long long)));
                else
                    s = FormatNumber(conversion + "ll" + c,
                                     static_cast<unsigned long long>(size == SizeT
                                                                         ? va_arg(ap, uintptr_t)
                                                                         : va_arg(ap, unsigned long long)));
            }
            else if (size == Long)
            {
                // The argument is what the conversion names: callers pass a long for %ld,
                // which is 64-bit here (a 32-bit LONG goes with %d).
                if (isSigned)
                    s = FormatNumber(conversion + "l" + c, va_arg(ap, long));
                else
                    s = FormatNumber(conversion + "l" + c, va_arg(ap, unsigned long));
            }
            else
            {
                // Arguments smaller than int are promoted to int when passed through "...", so an
                // int is read and then narrowed: 70000 prints as 4464 with %hd, and -1 as 65535
                // with %hu.
                int v = va_arg(ap, int);
                if (size == Short)
                    v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
                else if (size == Char)
                    v = isSigned ? static_cast<signed char>(v) : static_cast<unsigned char>(v);
                s = isSigned ? FormatNumber(conversion + c, v)
                             : FormatNumber(conversion + c, static_cast<unsigned>(v));
            }
            out += WideFromUtf8(s);
            break;
        }
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
        {
            const char c = static_cast<char>(conv);
            if (size == LongDouble)
                out += WideFromUtf8(FormatNumber(conversion + "L" + c, va_arg(ap, long double)));
            else
                out += WideFromUtf8(FormatNumber(conversion + c, va_arg(ap, double)));
            break;
        }
        case L'p':
        {
            char buf[32];
            // Windows prints a 64-bit pointer as 16 upper-case digits without 0x, where glibc
            // would print 0x and lower case.
            std::snprintf(buf, sizeof buf, "%016llX",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
            AppendPadded(out, WideFromUtf8(buf), width, left, -1);
            break;
        }
        case L'c':
        case L'C':
        {
            const int v = va_arg(ap, int);
            // %c takes a wide character and %C a narrow one, the Microsoft meaning in wide
            // formats; a prefix overrides the letter.
            bool narrow = conv == L'C';
            if (narrowText)
                narrow = true;
            if (wideText)
                narrow = false;
            wchar_t ch =
                narrow ? static_cast<wchar_t>(static_cast<unsigned char>(v)) : static_cast<wchar_t>(v);
            AppendPadded(out, std::wstring_view(&ch, 1), width, left, -1);
            break;
        }
        case L's':
        case L'S':
        {
            // As with %c, %s is wide and %S narrow here, the reverse of standard C for a plain %s.
            // Narrow text is read as UTF-8, and its precision counts wide characters after the
            // conversion, not bytes.
            bool narrow = conv == L'S';
            if (narrowText)
                narrow = true;
            if (wideText)
                narrow = false;
            if (narrow)
            {
                const char* s = va_arg(ap, const char*);
                AppendPadded(out, s ? WideFromUtf8(s) : std::wstring(L"(null)"), width, left, precision);
            }
            else
            {
                const wchar_t* s = va_arg(ap, const wchar_t*);
                AppendPadded(out, s ? std::wstring_view(s) : std::wstring_view(L"(null)"), width, left,
                             precision);
            }
            break;
        }
        // The pointer is taken so that later arguments stay in step, but nothing is written
        // through it.
        case L'n':
            (void)va_arg(ap, void*);
            break;
        default:
            // Unknown conversion: keep the text as written.
            out.append(start, p);
            break;
        }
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
// Needs room for the terminator too: with count 5, "four" is copied whole and returns 4, while
// "hello" is cut to "hell" and returns -1. Without a buffer or room nothing is written.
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

int _snwprintf_s(wchar_t* buffer, size_t count, size_t maxCount, const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::wstring text = snap::FormatWinV(format, ap);
    va_end(ap);
    // maxCount limits the text apart from the buffer: 8 characters with maxCount 3 and a buffer of
    // 10 leave the first 3 and return -1, although those fit. _TRUNCATE, the largest size_t, never
    // cuts here, so only the buffer's size does.
    if (text.size() > maxCount)
    {
        text.resize(maxCount);
        CopyBounded(buffer, count, text);
        return -1;
    }
    return CopyBounded(buffer, count, text);
}
