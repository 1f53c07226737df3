/*
 * Implements automation's length-prefixed strings, variants and date values on the C and C++
 * libraries. VariantChangeType leaves the work to Convert, which settles empty, null and text
 * targets and the parsing of text into booleans and dates first, then sends the rest through a
 * Scalar: ToScalar reads the source as a wide integer or a double, and the value is checked
 * against the target's range before it is stored. Dates are day counts from 1899-12-30, built by
 * MakeDate and taken apart by SplitDate. Strings must come from the allocators here, because
 * reading their length and freeing them both rely on a hidden header.
 */
#include "platform/com/Variant.h"

#include "platform/win32/headless/Time.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>

namespace
{
// The character count sits in front of the text, like the byte count of the system's BSTR.
struct BstrHeader
{
    // Counts characters, not bytes, and leaves out the terminator.
    size_t length;
};

// Steps back from the first character to the header. This holds only for a pointer that
// AllocateBstr returned; a plain wide string has no header in front of it.
BstrHeader* HeaderOf(BSTR text)
{
    return reinterpret_cast<BstrHeader*>(text) - 1;
}

BSTR AllocateBstr(const OLECHAR* text, size_t length)
{
    // SysStringLen reports the length as a UINT, so a longer text could not be described
    // correctly.
    if (length > std::numeric_limits<UINT>::max())
        return nullptr;
    void* block = std::malloc(sizeof(BstrHeader) + (length + 1) * sizeof(OLECHAR));
    if (!block)
        return nullptr;
    auto* header = static_cast<BstrHeader*>(block);
    header->length = length;
    auto* chars = reinterpret_cast<OLECHAR*>(header + 1);
    // Without a source text the string is filled with zeros, giving the caller a buffer of the
    // requested length to write into.
    if (text)
        std::wmemcpy(chars, text, length);
    else
        std::wmemset(chars, L'\0', length);
    // The terminator lets the text pass as an ordinary wide string, while the header still gives
    // the full length when the text contains zeros of its own.
    chars[length] = L'\0';
    return chars;
}

using Int128 = __int128;

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// The view points into the variant's own string, so it must not outlive that string. A null string
// reads as empty text.
std::wstring_view Trimmed(const VARIANT& v)
{
    std::wstring_view s(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A value on its way between two types.
struct Scalar
{
    enum Kind
    {
        Empty,
        Integer,
        Real,
    } kind = Empty;
    // Wide enough for both the signed and the unsigned 64-bit range, so one type carries each
    // integer source exactly until the target's range is checked.
    Int128 integer = 0;
    double real = 0;
};

// Text to number: [sign] digits [. digits] [e [sign] digits], at least one digit before
// the exponent. Integers without fraction or exponent stay exact.
HRESULT ParseNumber(std::wstring_view s, Scalar& out)
{
    size_t i = 0;
    bool negative = false;
    // The sign is kept apart and applied at the end, since from_chars does not accept a leading
    // plus.
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    std::string plain;
    size_t digits = 0;
    while (i < s.size() && s[i] >= L'0' && s[i] <= L'9')
    {
        plain += static_cast<char>(s[i++]);
        ++digits;
    }
    bool exact = true;
    if (i < s.size() && s[i] == L'.')
    {
        exact = false;
        plain += '.';
        ++i;
        while (i < s.size() && s[i] >= L'0' && s[i] <= L'9')
        {
            plain += static_cast<char>(s[i++]);
            ++digits;
        }
    }
    // Counts digits on both sides of the point, so "5." and ".5" pass while "", "-" and "." do
    // not.
    if (digits == 0)
        return DISP_E_TYPEMISMATCH;
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E'))
    {
        exact = false;
        plain += 'e';
        ++i;
        if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
            plain += static_cast<char>(s[i++]);
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= L'0' && s[i] <= L'9')
        {
            plain += static_cast<char>(s[i++]);
            ++expDigits;
        }
        if (expDigits == 0)
            return DISP_E_TYPEMISMATCH;
    }
    // Anything left over, such as the "px" of "12px", makes the whole text invalid.
    if (i != s.size())
        return DISP_E_TYPEMISMATCH;

    if (exact)
    {
        Int128 value = 0;
        for (char c : plain)
        {
            value = value * 10 + (c - '0');
            // Checked after each digit, so a long run of digits stops here well before Int128
            // could overflow. The bound is one above the largest unsigned 64-bit value; ToInteger
            // applies the exact limits of the target.
            if (value > (static_cast<Int128>(1) << 64))
                return DISP_E_OVERFLOW;
        }
        out.kind = Scalar::Integer;
        out.integer = negative ? -value : value;
        return S_OK;
    }
    double value = 0;
    // from_chars ignores the locale, so the point is the decimal separator whatever the user's
    // settings are.
    const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Underflow reads as zero; only a value too large to hold is an error.
        if (plain.find("e-") == std::string::npos)
            return DISP_E_OVERFLOW;
        value = 0;
    }
    else if (r.ec != std::errc() || r.ptr != plain.data() + plain.size())
        return DISP_E_TYPEMISMATCH;
    out.kind = Scalar::Real;
    out.real = negative ? -value : value;
    return S_OK;
}

// Only the letters of s are folded, and only A to Z, so word must be given in lower case.
bool EqualsNoCase(std::wstring_view s, const wchar_t* word)
{
    const size_t n = std::wcslen(word);
    if (s.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        wchar_t c = s[i];
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// --- dates ---------------------------------------------------------------------------

constexpr int64_t kDateEpochDays = -25569; // 1899-12-30 counted from 1970-01-01
constexpr double kMinDate = -657434.0;     // 0100-01-01
constexpr double kMaxDate = 2958466.0;     // 10000-01-01 (exclusive)

using snap::CivilFromDays;
using snap::DaysFromCivil;

bool IsLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month indexes the table directly, so it must already be 1 to 12.
int DaysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

bool MakeDate(int y, int mo, int d, int h, int mi, int s, DATE& out)
{
    // The month is tested before DaysInMonth is called, and the short-circuit keeps a bad month
    // from indexing outside its table.
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo) || h < 0 || h > 23 ||
        mi < 0 || mi > 59 || s < 0 || s > 59)
        return false;
    const double days = static_cast<double>(
        DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kDateEpochDays);
    // The time of day as a fraction of a day: 06:00:00 is 21600 / 86400 = 0.25. On 1899-12-29 (day
    // -1) that gives -1.25, not -0.75.
    const double time = (h * 3600 + mi * 60 + s) / 86400.0;
    // Before the epoch the time of day still runs forward from the start of the day, so it
    // is counted away from zero.
    out = days >= 0 ? days + time : days - time;
    return true;
}

bool SplitDate(DATE date, int64_t& civilDay, int& seconds)
{
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(date >= kMinDate && date < kMaxDate))
        return false;
    // Truncation towards zero undoes MakeDate on both sides of the epoch: -1.25 splits into day -1
    // and 0.25, which is 06:00:00 on 1899-12-29.
    const double whole = std::trunc(date);
    civilDay = static_cast<int64_t>(whole) + kDateEpochDays;
    seconds = static_cast<int>(std::lround(std::fabs(date - whole) * 86400.0));
    // Rounding to whole seconds can reach a full day, as for 1.999999, where the fraction gives
    // 86399.9 seconds. The time then becomes midnight of the next day, which keeps seconds below
    // 86400.
    if (seconds >= 86400)
    {
        ++civilDay;
        seconds = 0;
    }
    return true;
}

// Reads 1 to maxDigits digits at s[i].
bool ReadDigits(std::wstring_view s, size_t& i, size_t maxDigits, int& value)
{
    size_t n = 0;
    value = 0;
    while (i < s.size() && n < maxDigits && s[i] >= L'0' && s[i] <= L'9')
    {
        value = value * 10 + (s[i++] - L'0');
        ++n;
    }
    return n > 0;
}

// Reads h:m or h:m:s and moves i past it. Only the shape is checked here; MakeDate refuses values
// such as 25:70.
bool ReadTime(std::wstring_view s, size_t& i, int& h, int& m, int& sec)
{
    sec = 0;
    if (!ReadDigits(s, i, 2, h) || i >= s.size() || s[i] != L':')
        return false;
    ++i;
    if (!ReadDigits(s, i, 2, m))
        return false;
    if (i < s.size() && s[i] == L':')
    {
        ++i;
        if (!ReadDigits(s, i, 2, sec))
            return false;
    }
    return true;
}

HRESULT ParseDate(std::wstring_view s, DATE& out)
{
    size_t i = 0;
    // Text with a time alone keeps this date, which is day 0, so "12:00" becomes 0.5.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, sec = 0;
    const size_t colon = s.find(L':');
    const size_t dash = s.find(L'-');
    // A dash ahead of any colon marks text that starts with a date. Text with neither falls
    // through to ReadTime, which refuses it.
    if (dash != std::wstring_view::npos && (colon == std::wstring_view::npos || dash < colon))
    {
        if (!ReadDigits(s, i, 4, y) || i >= s.size() || s[i++] != L'-' || !ReadDigits(s, i, 2, mo) ||
            i >= s.size() || s[i++] != L'-' || !ReadDigits(s, i, 2, d))
            return DISP_E_TYPEMISMATCH;
        if (i < s.size())
        {
            if (s[i] != L' ' && s[i] != L'T')
                return DISP_E_TYPEMISMATCH;
            ++i;
            if (!ReadTime(s, i, h, mi, sec))
                return DISP_E_TYPEMISMATCH;
        }
    }
    else if (!ReadTime(s, i, h, mi, sec))
        return DISP_E_TYPEMISMATCH;
    // Trailing characters are an error, and MakeDate rejects impossible dates such as 2023-02-29.
    if (i != s.size() || !MakeDate(y, mo, d, h, mi, sec, out))
        return DISP_E_TYPEMISMATCH;
    return S_OK;
}

// --- text forms ----------------------------------------------------------------------

std::wstring IntegerText(Int128 v)
{
    const bool negative = v < 0;
    // Adding one before the negation avoids negating the lowest Int128, which has no positive
    // counterpart. For -128 this is -(-127) + 1 = 128.
    unsigned __int128 mag =
        negative ? static_cast<unsigned __int128>(-(v + 1)) + 1 : static_cast<unsigned __int128>(v);
    std::wstring digits;
    // A do loop, so that zero still yields one digit.
    do
    {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + static_cast<int>(mag % 10)));
        mag /= 10;
    } while (mag != 0);
    return negative ? L"-" + digits : digits;
}

std::wstring RealText(double v, int precision)
{
    // Also catches negative zero, which would otherwise be written as "-0".
    if (v == 0)
        return L"0";
    char buf[64];
    // The precision counts significant digits, and the general form switches to an exponent for
    // very large or small values: with 15 digits, 1e20 comes out as "1E+20".
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    std::wstring out;
    for (const char* p = buf; p != r.ptr; ++p)
        out += static_cast<wchar_t>(*p == 'e' ? 'E' : *p);
    return out;
}

bool DateText(DATE date, std::wstring& out)
{
    int64_t day = 0;
    int seconds = 0;
    if (!SplitDate(date, day, seconds))
        return false;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(day, y, m, d);
    wchar_t buf[40];
    const bool epochDay = day == kDateEpochDays;
    // The parts that carry no information are left out. 1.0 gives "1899-12-31", 0.5 gives
    // "12:00:00" and 1.5 gives "1899-12-31 12:00:00"; 0.0 has neither a time nor another day, and
    // is written as "1899-12-30".
    if (seconds == 0)
        std::swprintf(buf, 40, L"%04d-%02u-%02u", static_cast<int>(y), m, d);
    else if (epochDay)
        std::swprintf(buf, 40, L"%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::swprintf(buf, 40, L"%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(y), m, d, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
    out = buf;
    return true;
}

// --- conversion ----------------------------------------------------------------------

bool IsSupported(VARTYPE vt)
{
    // Types outside this list, arrays and references among them, are refused by conversion,
    // copying and clearing alike. A type added here also needs its cases in ToScalar,
    // IntegerRange, StoreInteger and ToText as far as they apply.
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_I8:
    case VT_UI8:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_BSTR:
        return true;
    default:
        return false;
    }
}

// Gives the inclusive limits of an integer type. For other types it returns false and leaves lo
// and hi as they were.
bool IntegerRange(VARTYPE vt, Int128& lo, Int128& hi)
{
    switch (vt)
    {
    case VT_I1:
        lo = INT8_MIN, hi = INT8_MAX;
        return true;
    case VT_UI1:
        lo = 0, hi = UINT8_MAX;
        return true;
    case VT_I2:
        lo = INT16_MIN, hi = INT16_MAX;
        return true;
    case VT_UI2:
        lo = 0, hi = UINT16_MAX;
        return true;
    case VT_I4:
    case VT_INT:
        lo = INT32_MIN, hi = INT32_MAX;
        return true;
    case VT_UI4:
    case VT_UINT:
        lo = 0, hi = UINT32_MAX;
        return true;
    case VT_I8:
        lo = INT64_MIN, hi = INT64_MAX;
        return true;
    case VT_UI8:
        lo = 0, hi = UINT64_MAX;
        return true;
    default:
        return false;
    }
}

// The source as a number; text is parsed.
HRESULT ToScalar(const VARIANT& v, Scalar& out)
{
    out = Scalar();
    switch (v.vt)
    {
    // An empty variant counts as the integer 0.
    case VT_EMPTY:
        out.kind = Scalar::Integer;
        return S_OK;
    case VT_NULL:
        return DISP_E_TYPEMISMATCH;
    case VT_I1:
        // The cast makes the sign explicit, since plain char may be unsigned on some platforms.
        out.integer = static_cast<signed char>(v.cVal);
        break;
    case VT_UI1:
        out.integer = v.bVal;
        break;
    case VT_I2:
        out.integer = v.iVal;
        break;
    case VT_UI2:
        out.integer = v.uiVal;
        break;
    case VT_I4:
        out.integer = v.lVal;
        break;
    case VT_INT:
        out.integer = v.intVal;
        break;
    case VT_UI4:
        out.integer = v.ulVal;
        break;
    case VT_UINT:
        out.integer = v.uintVal;
        break;
    case VT_I8:
        out.integer = v.llVal;
        break;
    case VT_UI8:
        out.integer = v.ullVal;
        break;
    case VT_BOOL:
        // True is -1, in line with the "-1" that ToText writes for it.
        out.integer = v.boolVal ? -1 : 0;
        break;
    case VT_R4:
        out.kind = Scalar::Real;
        out.real = v.fltVal;
        return S_OK;
    case VT_R8:
        out.kind = Scalar::Real;
        out.real = v.dblVal;
        return S_OK;
    case VT_DATE:
        out.kind = Scalar::Real;
        out.real = v.date;
        return S_OK;
    case VT_BSTR:
        return ParseNumber(Trimmed(v), out);
    default:
        return DISP_E_BADVARTYPE;
    }
    out.kind = Scalar::Integer;
    return S_OK;
}

HRESULT ToInteger(const Scalar& s, VARTYPE vt, Int128& out)
{
    Int128 lo = 0, hi = 0;
    // The result can be ignored because Convert comes here only with integer targets; its other
    // types are handled before.
    IntegerRange(vt, lo, hi);
    if (s.kind == Scalar::Real)
    {
        // Half-way values go to the even neighbour, as the system's conversion rounds.
        const double r = std::nearbyint(s.real);
        // Casting a double outside the integer's range is undefined, so this test must precede the
        // casts. It admits -2^63 up to but not including 2^64; the narrower limits of the target
        // follow below.
        if (!std::isfinite(r) || r < -9223372036854775808.0 || r >= 18446744073709551616.0)
            return DISP_E_OVERFLOW;
        // Negative values go through the signed type and the others through the unsigned one,
        // because neither 64-bit type covers both ends of the admitted range.
        out = r < 0 ? static_cast<Int128>(static_cast<int64_t>(r))
                    : static_cast<Int128>(static_cast<uint64_t>(r));
    }
    else
        out = s.integer;
    return out < lo || out > hi ? DISP_E_OVERFLOW : S_OK;
}

double ToDouble(const Scalar& s)
{
    return s.kind == Scalar::Real ? s.real : static_cast<double>(s.integer);
}

// Narrows without a check, so x must have passed ToInteger for the same type. The tag and the
// matching union member are set together.
void StoreInteger(VARIANT& v, VARTYPE vt, Int128 x)
{
    v.vt = vt;
    switch (vt)
    {
    case VT_I1:
        v.cVal = static_cast<CHAR>(x);
        break;
    case VT_UI1:
        v.bVal = static_cast<BYTE>(x);
        break;
    case VT_I2:
        v.iVal = static_cast<SHORT>(x);
        break;
    case VT_UI2:
        v.uiVal = static_cast<USHORT>(x);
        break;
    case VT_I4:
        v.lVal = static_cast<LONG>(x);
        break;
    case VT_INT:
        v.intVal = static_cast<INT>(x);
        break;
    case VT_UI4:
        v.ulVal = static_cast<ULONG>(x);
        break;
    case VT_UINT:
        v.uintVal = static_cast<UINT>(x);
        break;
    case VT_I8:
        v.llVal = static_cast<LONGLONG>(x);
        break;
    case VT_UI8:
        v.ullVal = static_cast<ULONGLONG>(x);
        break;
    default:
        break;
    }
}

HRESULT ToText(const VARIANT& v, USHORT flags, std::wstring& out)
{
    switch (v.vt)
    {
    case VT_EMPTY:
        out.clear();
        return S_OK;
    case VT_NULL:
        return DISP_E_TYPEMISMATCH;
    case VT_BSTR:
        // Copies by stored length, so blanks and embedded zeros survive; only the parsers trim.
        out.assign(v.bstrVal ? v.bstrVal : L"", v.bstrVal ? SysStringLen(v.bstrVal) : 0);
        return S_OK;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            out = v.boolVal ? L"True" : L"False";
        else
            out = v.boolVal ? L"-1" : L"0";
        return S_OK;
    case VT_R4:
        // About as many decimal digits as a float can hold; 15 below does the same for a double.
        // More would expose binary noise, such as 0.100000001 for 0.1f.
        out = RealText(v.fltVal, 7);
        return S_OK;
    case VT_R8:
        out = RealText(v.dblVal, 15);
        return S_OK;
    case VT_DATE:
        return DateText(v.date, out) ? S_OK : E_INVALIDARG;
    default:
    {
        // Only integer types get this far, so ToScalar has filled s.integer.
        Scalar s;
        const HRESULT hr = ToScalar(v, s);
        if (FAILED(hr))
            return hr;
        out = IntegerText(s.integer);
        return S_OK;
    }
    }
}

HRESULT Convert(const VARIANT& src, USHORT flags, VARTYPE vt, VARIANT& result)
{
    // The result starts empty and its type is set only once its value is in place, so after a
    // failure it owns nothing and can still be cleared.
    VariantInit(&result);
    if (!IsSupported(src.vt) || !IsSupported(vt))
        return DISP_E_BADVARTYPE;
    // Any supported source converts to empty, null included, which is why this comes before the
    // null checks.
    if (vt == VT_EMPTY)
        return S_OK;
    if (vt == VT_NULL)
    {
        if (src.vt != VT_NULL)
            return DISP_E_TYPEMISMATCH;
        result.vt = VT_NULL;
        return S_OK;
    }
    if (src.vt == VT_NULL)
        return DISP_E_TYPEMISMATCH;

    if (vt == VT_BSTR)
    {
        std::wstring text;
        const HRESULT hr = ToText(src, flags, text);
        if (FAILED(hr))
            return hr;
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        if (!result.bstrVal)
            return E_OUTOFMEMORY;
        result.vt = VT_BSTR;
        return S_OK;
    }

    // Handled apart from the numeric path because ToScalar would refuse the words. "TRUE" and "2"
    // give true; "False" and "0.0" give false.
    if (vt == VT_BOOL && src.vt == VT_BSTR)
    {
        const std::wstring_view s = Trimmed(src);
        bool value = false;
        if (EqualsNoCase(s, L"true"))
            value = true;
        else if (!EqualsNoCase(s, L"false"))
        {
            Scalar n;
            const HRESULT hr = ParseNumber(s, n);
            if (hr == DISP_E_OVERFLOW)
                value = true; // too large to hold, but certainly not zero
            else if (FAILED(hr))
                return DISP_E_TYPEMISMATCH;
            else
                value = n.kind == Scalar::Real ? n.real != 0 : n.integer != 0;
        }
        result.vt = VT_BOOL;
        result.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    // Text must be written as a date or time here; a bare number such as "2.5" is a type mismatch,
    // although the number 2.5 itself converts to a date below.
    if (vt == VT_DATE && src.vt == VT_BSTR)
    {
        DATE d = 0;
        const HRESULT hr = ParseDate(Trimmed(src), d);
        if (FAILED(hr))
            return hr;
        result.vt = VT_DATE;
        result.date = d;
        return S_OK;
    }

    Scalar s;
    HRESULT hr = ToScalar(src, s);
    if (FAILED(hr))
        return hr;
    switch (vt)
    {
    case VT_BOOL:
        result.vt = VT_BOOL;
        result.boolVal =
            (s.kind == Scalar::Real ? s.real != 0 : s.integer != 0) ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    case VT_R4:
    {
        const double d = ToDouble(s);
        // Only finite values can overflow; infinity and NaN have float forms and pass through.
        if (std::isfinite(d) && std::fabs(d) > FLT_MAX)
            return DISP_E_OVERFLOW;
        result.vt = VT_R4;
        result.fltVal = static_cast<float>(d);
        return S_OK;
    }
    case VT_R8:
        result.vt = VT_R8;
        result.dblVal = ToDouble(s);
        return S_OK;
    case VT_DATE:
    {
        const double d = ToDouble(s);
        // NaN fails this test as well. The same bounds hold in SplitDate, so a date stored here
        // can be taken apart again.
        if (!(d >= kMinDate && d < kMaxDate))
            return DISP_E_OVERFLOW;
        result.vt = VT_DATE;
        result.date = d;
        return S_OK;
    }
    default:
    {
        Int128 x = 0;
        hr = ToInteger(s, vt, x);
        if (FAILED(hr))
            return hr;
        StoreInteger(result, vt, x);
        return S_OK;
    }
    }
}
} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    // The length is measured up to the first zero. Text with zeros inside needs SysAllocStringLen.
    return text ? AllocateBstr(text, std::wcslen(text)) : nullptr;
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    return AllocateBstr(text, length);
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(HeaderOf(text));
}

UINT SysStringLen(BSTR text)
{
    return text ? static_cast<UINT>(HeaderOf(text)->length) : 0;
}

INT SysReAllocString(BSTR* text, const OLECHAR* newText)
{
    if (!text)
        return FALSE;
    BSTR copy = nullptr;
    if (newText)
    {
        // The copy is made before the old string is freed: newText may point into that string, and
        // a failed allocation then leaves *text intact. A null newText frees the old string and
        // stores null.
        copy = SysAllocString(newText);
        if (!copy)
            return FALSE;
    }
    SysFreeString(*text);
    *text = copy;
    return TRUE;
}

void VariantInit(VARIANTARG* value)
{
    if (!value)
        return;
    // Does not release a string the variant may hold; VariantClear does that.
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* value)
{
    if (!value)
        return E_INVALIDARG;
    // A variant of an unsupported type is left untouched, so the caller still has whatever it
    // holds.
    if (!IsSupported(value->vt))
        return DISP_E_BADVARTYPE;
    if (value->vt == VT_BSTR)
        SysFreeString(value->bstrVal);
    VariantInit(value);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source)
{
    if (!dest || !source)
        return E_INVALIDARG;
    if (dest == source)
        return S_OK;
    if (!IsSupported(source->vt))
        return DISP_E_BADVARTYPE;
    // The structure copy shares the source's string pointer until it is replaced below; otherwise
    // both variants would free the same string.
    VARIANT copy = *source;
    if (source->vt == VT_BSTR && source->bstrVal)
    {
        copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    // Cleared only after the new string exists, so running out of memory leaves dest as it was. If
    // dest cannot be cleared, the new string is freed again.
    const HRESULT hr = VariantClear(dest);
    if (FAILED(hr))
    {
        if (copy.vt == VT_BSTR)
            SysFreeString(copy.bstrVal);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt)
{
    if (!dest || !source)
        return E_INVALIDARG;
    // Converting into a local lets dest and source be the same variant, and leaves dest unchanged
    // when the conversion fails.
    VARIANT result;
    const HRESULT hr = Convert(*source, flags, vt, result);
    if (FAILED(hr))
    {
        VariantClear(&result);
        return hr;
    }
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime)
{
    if (!systemTime || !variantTime)
        return FALSE;
    // Milliseconds and the day of the week are not read, so the result is exact to the second
    // only.
    return MakeDate(systemTime->wYear, systemTime->wMonth, systemTime->wDay, systemTime->wHour,
                    systemTime->wMinute, systemTime->wSecond, *variantTime)
               ? TRUE
               : FALSE;
}

INT VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime)
{
    if (!systemTime)
        return FALSE;
    int64_t day = 0;
    int seconds = 0;
    if (!SplitDate(variantTime, day, seconds))
        return FALSE;
    int64_t y = 0;
    unsigned m = 0, d = 0;
    CivilFromDays(day, y, m, d);
    // Rounding in SplitDate can carry the last half second of 9999-12-31 into year 10000, which
    // this refuses.
    if (y < 100 || y > 9999)
        return FALSE;
    systemTime->wYear = static_cast<WORD>(y);
    systemTime->wMonth = static_cast<WORD>(m);
    systemTime->wDay = static_cast<WORD>(d);
    // Adding 7 keeps the remainder positive for days before 1970: day -1 gives (-1 + 7 + 4) % 7 =
    // 3, a Wednesday, with Sunday as 0.
    systemTime->wDayOfWeek = static_cast<WORD>(((day % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    systemTime->wHour = static_cast<WORD>(seconds / 3600);
    systemTime->wMinute = static_cast<WORD>(seconds / 60 % 60);
    systemTime->wSecond = static_cast<WORD>(seconds % 60);
    systemTime->wMilliseconds = 0;
    return TRUE;
}
