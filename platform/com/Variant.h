// VARIANT and BSTR, the automation value types, with the conversions our code uses.
//
// BSTR: wide text (wchar_t, 32-bit on Linux) made by SysAllocString*, zero-terminated, with
// its length kept in front of the text, so it may hold embedded zeros. A null BSTR is the
// empty text everywhere. Free every BSTR with SysFreeString exactly once.
//
// VARIANT holds VT_EMPTY, VT_NULL, the integer types, VT_R4, VT_R8, VT_DATE, VT_BOOL or
// VT_BSTR; a VARIANT owns its BSTR. Other types (objects, arrays, by-reference values) are
// not supported: VariantCopy and VariantChangeType answer DISP_E_BADVARTYPE.
//
// VariantChangeType works the same whatever the user's locale is, because what it makes is
// stored in files:
// - numbers to text: decimal digits, "." as decimal point, doubles with up to 15
//   significant digits (floats 7) and "E+nn" exponents ("0.1", "1E+20");
// - text to numbers: optional blanks, sign, digits, fraction and exponent; a fraction is
//   rounded half to even for integer types; anything else is DISP_E_TYPEMISMATCH, a value
//   outside the target's range DISP_E_OVERFLOW;
// - booleans: VARIANT_TRUE is -1; to text "-1" / "0", or "True" / "False" with
//   VARIANT_ALPHABOOL; from text "true" / "false" in any letter case, or a number (0 is
//   false);
// - dates (days since 1899-12-30, the fraction is the time of day): to text
//   "YYYY-MM-DD", "HH:MM:SS" (day 0 with a time) or "YYYY-MM-DD HH:MM:SS"; from text the
//   same forms, also with "T" between date and time and without seconds; years 100 to 9999;
// - VT_EMPTY converts to 0, false, the zero date and the empty text; VT_NULL converts to
//   nothing but VT_NULL (DISP_E_TYPEMISMATCH).
// Not thread-safe per value; different values may be used on different threads.
#pragma once

#include "platform/win32/headless/WinTypes.h"

using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
using DATE = double;
using SCODE = LONG;
using FLOAT = float;
using DOUBLE = double;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum VARENUM : VARTYPE
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_BOOL = 11,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
};

// VariantChangeType flags.
constexpr USHORT VARIANT_NOVALUEPROP = 0x01;
constexpr USHORT VARIANT_ALPHABOOL = 0x02;

constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
constexpr HRESULT DISP_E_OVERFLOW = static_cast<HRESULT>(0x8002000A);

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONGLONG llVal;
        LONG lVal;
        BYTE bVal;
        SHORT iVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        DATE date;
        BSTR bstrVal;
        CHAR cVal;
        USHORT uiVal;
        ULONG ulVal;
        ULONGLONG ullVal;
        INT intVal;
        UINT uintVal;
    };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// NULL when the allocation fails (or the length is too large).
BSTR SysAllocString(const OLECHAR* text);
// Copies length characters of text, or makes a zero-filled string when text is null.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
// Replaces *text by a copy of newText; FALSE (and *text unchanged) when out of memory.
INT SysReAllocString(BSTR* text, const OLECHAR* newText);

void VariantInit(VARIANTARG* value);
// Frees what the value owns and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANTARG* value);
// Deep copy; dest is cleared first. dest and source may be the same.
HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source);
// Converts source into type vt and stores the result in dest (cleared first; it may be
// source itself). On failure dest is left as it was.
HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags, VARTYPE vt);

// Date conversions in both directions; FALSE outside years 100 to 9999 or for a day or
// time that does not exist. Milliseconds are ignored going in; going out the time is
// rounded to the second.
INT SystemTimeToVariantTime(const SYSTEMTIME* systemTime, DATE* variantTime);
INT VariantTimeToSystemTime(DATE variantTime, SYSTEMTIME* systemTime);
