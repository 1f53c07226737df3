/*
 * Turns failed HRESULTs into exceptions and gives BSTR and VARIANT values an owner that frees
 * them. Failed copies and conversions pass through ThrowIfFailed, which raises a _com_error with
 * its readable text already built; text is duplicated by CopyOrThrow, which throws when it gets no
 * memory. _bstr_t frees its string on destruction, and _variant_t clears the VARIANT it derives
 * from. Copies duplicate the content, while moves and Detach hand over the raw value and reset the
 * source, so the same string is not freed twice.
 */
#include "platform/com/ComUtil.h"

#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinFormat.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace
{
// The named codes are matched first because some of them, such as E_INVALIDARG, also lie in the
// 0x8007 range tested after the switch.
std::wstring SystemMessage(HRESULT hr)
{
    switch (hr)
    {
    case S_OK:
        return L"No error";
    case E_FAIL:
        return L"Unspecified error";
    case E_NOTIMPL:
        return L"Not implemented";
    case E_NOINTERFACE:
        return L"No such interface supported";
    case E_POINTER:
        return L"Invalid pointer";
    case E_UNEXPECTED:
        return L"Catastrophic failure";
    case E_OUTOFMEMORY:
        return L"Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG:
        return L"The parameter is incorrect.";
    case DISP_E_TYPEMISMATCH:
        return L"Type mismatch.";
    case DISP_E_BADVARTYPE:
        return L"Bad variable type.";
    case DISP_E_OVERFLOW:
        return L"Out of present range.";
    default:
        break;
    }
    // The upper half 0x8007 marks a wrapped system error whose number is in the lower 16 bits:
    // 0x80070005 gives "System error 5".
    if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u)
        return snap::FormatWin(L"System error %lu", static_cast<unsigned long>(hr & 0xFFFF));
    // The cast to 32 bits comes first because unsigned long is 64-bit here, and a negative hr
    // would otherwise be sign-extended to sixteen hex digits.
    return snap::FormatWin(L"Unknown error 0x%08lX", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
}

// Success codes other than S_OK pass as well, since FAILED tests only for a negative value.
void ThrowIfFailed(HRESULT hr)
{
    if (FAILED(hr))
        _com_issue_error(hr);
}

// Copies exactly length characters, embedded zeros included. The caller owns the result, which is
// never null.
BSTR CopyOrThrow(const wchar_t* text, size_t length)
{
    // SysAllocStringLen takes a 32-bit length. Without this check a length of 0x100000005 would be
    // cut to 5 and the text silently shortened.
    if (length > 0xFFFFFFFFu)
        _com_issue_error(E_OUTOFMEMORY);
    BSTR s = SysAllocStringLen(text, static_cast<UINT>(length));
    if (!s)
        _com_issue_error(E_OUTOFMEMORY);
    return s;
}
} // namespace

_com_error::_com_error(HRESULT hr, std::wstring description)
    : m_hr(hr), m_description(std::move(description)), m_message(SystemMessage(hr))
{
    // Built once here so that what() can be noexcept and return a pointer that lives as long as
    // the exception. E_FAIL with the description "disk" reads "Unspecified error disk".
    m_what = snap::Utf8FromWide(m_description.empty() ? m_message : m_message + L" " + m_description);
}

void _com_issue_error(HRESULT hr)
{
    throw _com_error(hr);
}

void _com_issue_errorex(HRESULT hr, std::wstring description)
{
    throw _com_error(hr, std::move(description));
}

// --- _bstr_t -------------------------------------------------------------------------

_bstr_t::_bstr_t(const _bstr_t& other) : m_str(other.m_str ? other.copy() : nullptr) {}

// The source must be nulled, or both destructors would free the same BSTR.
_bstr_t::_bstr_t(_bstr_t&& other) noexcept : m_str(other.m_str)
{
    other.m_str = nullptr;
}

_bstr_t::_bstr_t(const wchar_t* text) : m_str(text ? CopyOrThrow(text, std::wcslen(text)) : nullptr) {}

// An empty view still allocates a zero-length BSTR, so operator! is false for it, unlike for a
// null pointer passed as text.
_bstr_t::_bstr_t(std::wstring_view text) : m_str(CopyOrThrow(text.data(), text.size())) {}

// Null leaves m_str at its null default.
_bstr_t::_bstr_t(const char* utf8)
{
    if (utf8)
    {
        const std::wstring wide = snap::WideFromUtf8(utf8);
        m_str = CopyOrThrow(wide.data(), wide.size());
    }
}

// With copy true the length is taken from the BSTR itself, so embedded zeros survive. With copy
// false the pointer is stored as it is and freed by the destructor.
_bstr_t::_bstr_t(BSTR text, bool copy) : m_str(copy && text ? CopyOrThrow(text, SysStringLen(text)) : text) {}

_bstr_t::_bstr_t(const _variant_t& value)
{
    VARIANT text;
    // VariantChangeType needs an initialised destination, because it clears what the destination
    // held.
    VariantInit(&text);
    ThrowIfFailed(VariantChangeType(&text, &value, 0, VT_BSTR));
    // The BSTR passes to this object, so text must not be cleared afterwards.
    m_str = text.bstrVal;
}

_bstr_t::~_bstr_t()
{
    SysFreeString(m_str);
}

_bstr_t& _bstr_t::operator=(const _bstr_t& other)
{
    if (this != &other)
    {
        // The copy is made before the old string is freed: if the allocation throws, this object
        // keeps its value. A null source stays null, whereas copy() alone would turn it into an
        // empty BSTR.
        BSTR s = other.m_str ? other.copy() : nullptr;
        SysFreeString(m_str);
        m_str = s;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(_bstr_t&& other) noexcept
{
    if (this != &other)
    {
        SysFreeString(m_str);
        m_str = other.m_str;
        other.m_str = nullptr;
    }
    return *this;
}

_bstr_t& _bstr_t::operator=(const wchar_t* text)
{
    *this = _bstr_t(text);
    return *this;
}

// The joined text is built apart from both operands, so appending a string to itself works. The
// result is always allocated: null plus null becomes an empty, non-null string.
_bstr_t& _bstr_t::operator+=(const _bstr_t& other)
{
    std::wstring joined(view());
    joined += other.view();
    *this = _bstr_t(std::wstring_view(joined));
    return *this;
}

// A null string yields a new empty BSTR, so the caller always has something to free.
BSTR _bstr_t::copy() const
{
    return CopyOrThrow(m_str ? m_str : L"", length());
}

// The string held before is freed first, so text must not be that same BSTR.
void _bstr_t::Attach(BSTR text) noexcept
{
    SysFreeString(m_str);
    m_str = text;
}

// The caller must free the result with SysFreeString; this object is null afterwards.
BSTR _bstr_t::Detach() noexcept
{
    BSTR s = m_str;
    m_str = nullptr;
    return s;
}

_bstr_t operator+(const _bstr_t& a, const _bstr_t& b)
{
    _bstr_t r(a);
    r += b;
    return r;
}

bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept
{
    return a.view() == b.view();
}

// Null compares as empty text. b is read only up to its first zero, so a BSTR with an embedded
// zero never equals it.
bool operator==(const _bstr_t& a, const wchar_t* b) noexcept
{
    return a.view() == std::wstring_view(b ? b : L"");
}

// Orders by character value, without regard to locale, and case counts.
bool operator<(const _bstr_t& a, const _bstr_t& b) noexcept
{
    return a.view() < b.view();
}

// --- _variant_t ----------------------------------------------------------------------

_variant_t::_variant_t() noexcept
{
    VariantInit(this);
}

// VariantInit must come first, since VariantCopy clears its destination and would otherwise act on
// uninitialised memory.
_variant_t::_variant_t(const VARIANT& other)
{
    VariantInit(this);
    ThrowIfFailed(VariantCopy(this, &other));
}

_variant_t::_variant_t(const _variant_t& other) : _variant_t(static_cast<const VARIANT&>(other)) {}

// The base is copied bit by bit, pointers included; resetting the source leaves one owner.
_variant_t::_variant_t(_variant_t&& other) noexcept : VARIANT(other)
{
    VariantInit(&other);
}

_variant_t::_variant_t(VARIANT& other, bool copy)
{
    VariantInit(this);
    if (copy)
        ThrowIfFailed(VariantCopy(this, &other));
    else
    {
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
}

// For VT_BOOL any non-zero value is stored as VARIANT_TRUE, so 5 becomes -1. A type other than
// VT_BOOL or VT_I2 throws E_INVALIDARG.
_variant_t::_variant_t(short value, VARTYPE type)
{
    VariantInit(this);
    if (type == VT_BOOL)
    {
        this->vt = VT_BOOL;
        boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    else if (type == VT_I2)
    {
        this->vt = VT_I2;
        iVal = value;
    }
    else
        _com_issue_error(E_INVALIDARG);
}

// Both accepted types are 32 bits wide, so a single write to intVal serves either.
_variant_t::_variant_t(int value, VARTYPE type)
{
    VariantInit(this);
    if (type != VT_INT && type != VT_I4)
        _com_issue_error(E_INVALIDARG);
    this->vt = type;
    intVal = value;
}

_variant_t::_variant_t(long value) : _variant_t(static_cast<long long>(value)) {}

_variant_t::_variant_t(long long value)
{
    VariantInit(this);
    vt = VT_I8;
    llVal = value;
}

_variant_t::_variant_t(unsigned char value)
{
    VariantInit(this);
    vt = VT_UI1;
    bVal = value;
}

_variant_t::_variant_t(unsigned short value)
{
    VariantInit(this);
    vt = VT_UI2;
    uiVal = value;
}

_variant_t::_variant_t(unsigned int value, VARTYPE type)
{
    VariantInit(this);
    if (type != VT_UINT && type != VT_UI4)
        _com_issue_error(E_INVALIDARG);
    this->vt = type;
    uintVal = value;
}

_variant_t::_variant_t(unsigned long value) : _variant_t(static_cast<unsigned long long>(value)) {}

_variant_t::_variant_t(unsigned long long value)
{
    VariantInit(this);
    vt = VT_UI8;
    ullVal = value;
}

_variant_t::_variant_t(float value)
{
    VariantInit(this);
    vt = VT_R4;
    fltVal = value;
}

_variant_t::_variant_t(double value, VARTYPE type)
{
    VariantInit(this);
    if (type != VT_R8 && type != VT_DATE)
        _com_issue_error(E_INVALIDARG);
    this->vt = type;
    dblVal = value;
}

_variant_t::_variant_t(bool value)
{
    VariantInit(this);
    vt = VT_BOOL;
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

// Null text makes an empty VT_BSTR, not VT_EMPTY.
_variant_t::_variant_t(const wchar_t* text)
{
    VariantInit(this);
    SetText(text ? text : L"", text ? std::wcslen(text) : 0);
}

_variant_t::_variant_t(const char* utf8)
{
    VariantInit(this);
    const std::wstring wide = snap::WideFromUtf8(utf8 ? utf8 : "");
    SetText(wide.data(), wide.size());
}

_variant_t::_variant_t(const _bstr_t& text)
{
    VariantInit(this);
    // text converts to a pointer that is never null, so a null _bstr_t also becomes an allocated
    // empty BSTR.
    SetText(text, text.length());
}

_variant_t::~_variant_t()
{
    VariantClear(this);
}

void _variant_t::SetText(const wchar_t* text, size_t length)
{
    // The allocation precedes the type change: if it throws, the value is still VT_EMPTY and holds
    // no dangling string. The old content is not freed, so call this only on a freshly initialised
    // value.
    bstrVal = CopyOrThrow(text, length);
    vt = VT_BSTR;
}

_variant_t& _variant_t::operator=(const _variant_t& other)
{
    ThrowIfFailed(VariantCopy(this, &other));
    return *this;
}

_variant_t& _variant_t::operator=(_variant_t&& other) noexcept
{
    // Without this test, moving a value onto itself would clear it before the copy.
    if (this != &other)
    {
        VariantClear(this);
        static_cast<VARIANT&>(*this) = other;
        VariantInit(&other);
    }
    return *this;
}

_variant_t& _variant_t::operator=(const VARIANT& other)
{
    ThrowIfFailed(VariantCopy(this, &other));
    return *this;
}

// Works on a temporary, so the value itself keeps its type. The temporary also frees whatever the
// conversion allocated.
_variant_t _variant_t::Converted(VARTYPE type) const
{
    _variant_t r;
    ThrowIfFailed(VariantChangeType(&r, this, 0, type));
    return r;
}

// Like the numeric conversions below, this reads the field directly when the type already matches
// and otherwise reads it from a converted temporary.
_variant_t::operator short() const
{
    return vt == VT_I2 ? iVal : Converted(VT_I2).iVal;
}

// A value made by _variant_t(7) is VT_INT, not VT_I4, so it takes the converting path.
_variant_t::operator int() const
{
    return vt == VT_I4 ? lVal : Converted(VT_I4).lVal;
}

_variant_t::operator unsigned int() const
{
    return vt == VT_UI4 ? ulVal : Converted(VT_UI4).ulVal;
}

_variant_t::operator long() const
{
    return vt == VT_I8 ? llVal : Converted(VT_I8).llVal;
}

_variant_t::operator unsigned long() const
{
    return vt == VT_UI8 ? ullVal : Converted(VT_UI8).ullVal;
}

_variant_t::operator float() const
{
    return vt == VT_R4 ? fltVal : Converted(VT_R4).fltVal;
}

_variant_t::operator double() const
{
    return vt == VT_R8 ? dblVal : Converted(VT_R8).dblVal;
}

// Comparing with VARIANT_FALSE makes any non-zero boolVal true, not just VARIANT_TRUE.
_variant_t::operator bool() const
{
    return (vt == VT_BOOL ? boolVal : Converted(VT_BOOL).boolVal) != VARIANT_FALSE;
}

_variant_t::operator _bstr_t() const
{
    return _bstr_t(*this);
}

// Without a source this value is both input and destination. With one, the source is only read and
// this value is replaced.
void _variant_t::ChangeType(VARTYPE type, const _variant_t* source)
{
    ThrowIfFailed(VariantChangeType(this, source ? source : this, 0, type));
}

void _variant_t::Clear()
{
    ThrowIfFailed(VariantClear(this));
}

void _variant_t::Attach(VARIANT& other)
{
    // Clear may throw; as it runs before the takeover, other still owns its value in that case.
    Clear();
    static_cast<VARIANT&>(*this) = other;
    VariantInit(&other);
}

// The caller must pass the result to VariantClear, since a plain VARIANT frees nothing by itself.
VARIANT _variant_t::Detach() noexcept
{
    VARIANT v = *this;
    VariantInit(this);
    return v;
}

bool _variant_t::operator==(const VARIANT& other) const noexcept
{
    // No conversion is tried: a VT_I4 of 5 and a VT_INT of 5 are unequal.
    if (vt != other.vt)
        return false;
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BSTR:
        // A null BSTR equals an empty one, and the stored lengths make embedded zeros count.
        return std::wstring_view(bstrVal ? bstrVal : L"", SysStringLen(bstrVal)) ==
               std::wstring_view(other.bstrVal ? other.bstrVal : L"", SysStringLen(other.bstrVal));
    // Floating-point rules apply, so a NaN is unequal even to itself.
    case VT_R4:
        return fltVal == other.fltVal;
    case VT_R8:
    case VT_DATE:
        return dblVal == other.dblVal;
    case VT_BOOL:
        // Two different non-zero values both count as true.
        return (boolVal != 0) == (other.boolVal != 0);
    // The types already match, so comparing the bits as unsigned gives the right answer for signed
    // values too. The same holds for the wider integers below.
    case VT_I1:
    case VT_UI1:
        return bVal == other.bVal;
    case VT_I2:
    case VT_UI2:
        return uiVal == other.uiVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
        return ulVal == other.ulVal;
    default:
        return ullVal == other.ullVal;
    }
}
