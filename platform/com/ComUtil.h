// The C++ helpers around the automation types: _com_error (the exception that COM calls
// raise on failure), _bstr_t (an owned BSTR) and _variant_t (an owned VARIANT).
//
// Platform differences callers must know:
// - long is 64-bit here, so _variant_t(long) makes a VT_I8; a 32-bit VT_I4 is made from an
//   int with the type given: _variant_t(133, VT_I4). _variant_t(int) alone is VT_INT.
// - a null _bstr_t reads as the empty text (operator const wchar_t* never returns null).
// Conversions (the operators and ChangeType) follow VariantChangeType (Variant.h) and throw
// _com_error with its HRESULT when it fails.
#pragma once

#include "platform/com/Variant.h"

#include <exception>
#include <string>
#include <string_view>

class _com_error : public std::exception
{
public:
    explicit _com_error(HRESULT hr, std::wstring description = std::wstring());

    HRESULT Error() const noexcept { return m_hr; }
    // The system's text for the HRESULT.
    const wchar_t* ErrorMessage() const noexcept { return m_message.c_str(); }
    // The description given by the component that failed; may be empty.
    const std::wstring& Description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    HRESULT m_hr;
    std::wstring m_description;
    std::wstring m_message;
    std::string m_what;
};

[[noreturn]] void _com_issue_error(HRESULT hr);
[[noreturn]] void _com_issue_errorex(HRESULT hr, std::wstring description);

class _variant_t;

class _bstr_t
{
public:
    _bstr_t() noexcept = default;
    _bstr_t(const _bstr_t& other);
    _bstr_t(_bstr_t&& other) noexcept;
    _bstr_t(const wchar_t* text);
    _bstr_t(std::wstring_view text);
    // Narrow text is UTF-8.
    _bstr_t(const char* utf8);
    // copy false takes ownership of text.
    _bstr_t(BSTR text, bool copy);
    // The text form of the value (VariantChangeType to VT_BSTR).
    _bstr_t(const _variant_t& value);
    ~_bstr_t();

    _bstr_t& operator=(const _bstr_t& other);
    _bstr_t& operator=(_bstr_t&& other) noexcept;
    _bstr_t& operator=(const wchar_t* text);
    _bstr_t& operator+=(const _bstr_t& other);

    operator const wchar_t*() const noexcept { return m_str ? m_str : L""; }
    std::wstring_view view() const noexcept { return std::wstring_view(*this, length()); }
    // The owned BSTR (null when empty); stays owned.
    BSTR GetBSTR() const noexcept { return m_str; }
    // A new BSTR for the caller to free.
    BSTR copy() const;
    void Attach(BSTR text) noexcept;
    BSTR Detach() noexcept;
    unsigned int length() const noexcept { return SysStringLen(m_str); }
    bool operator!() const noexcept { return m_str == nullptr; }

private:
    BSTR m_str = nullptr;
};

_bstr_t operator+(const _bstr_t& a, const _bstr_t& b);
bool operator==(const _bstr_t& a, const _bstr_t& b) noexcept;
bool operator==(const _bstr_t& a, const wchar_t* b) noexcept;
inline bool operator!=(const _bstr_t& a, const _bstr_t& b) noexcept
{
    return !(a == b);
}
inline bool operator!=(const _bstr_t& a, const wchar_t* b) noexcept
{
    return !(a == b);
}
bool operator<(const _bstr_t& a, const _bstr_t& b) noexcept;

class _variant_t : public VARIANT
{
public:
    _variant_t() noexcept;
    _variant_t(const VARIANT& other);
    _variant_t(const _variant_t& other);
    _variant_t(_variant_t&& other) noexcept;
    // copy false takes the value over and leaves other VT_EMPTY.
    _variant_t(VARIANT& other, bool copy);
    // vt: VT_I2 or VT_BOOL.
    _variant_t(short value, VARTYPE vt = VT_I2);
    // vt: VT_INT or VT_I4.
    _variant_t(int value, VARTYPE vt = VT_INT);
    _variant_t(long value);           // VT_I8
    _variant_t(long long value);      // VT_I8
    _variant_t(unsigned char value);  // VT_UI1
    _variant_t(unsigned short value); // VT_UI2
    // vt: VT_UINT or VT_UI4.
    _variant_t(unsigned int value, VARTYPE vt = VT_UINT);
    _variant_t(unsigned long value);      // VT_UI8
    _variant_t(unsigned long long value); // VT_UI8
    _variant_t(float value);              // VT_R4
    // vt: VT_R8 or VT_DATE.
    _variant_t(double value, VARTYPE vt = VT_R8);
    _variant_t(bool value); // VT_BOOL
    _variant_t(const wchar_t* text);
    _variant_t(const char* utf8);
    _variant_t(const _bstr_t& text);
    ~_variant_t();

    _variant_t& operator=(const _variant_t& other);
    _variant_t& operator=(_variant_t&& other) noexcept;
    _variant_t& operator=(const VARIANT& other);

    // Conversions; each throws _com_error when the value does not convert.
    operator short() const;
    operator int() const; // through VT_I4
    operator unsigned int() const;
    operator long() const;
    operator unsigned long() const;
    operator float() const;
    operator double() const;
    operator bool() const;
    operator _bstr_t() const;

    // Converts this value (or a copy of source) to vt in place; throws _com_error.
    void ChangeType(VARTYPE vt, const _variant_t* source = nullptr);
    void Clear();
    void Attach(VARIANT& other);
    VARIANT Detach() noexcept;
    VARIANT& GetVARIANT() noexcept { return *this; }

    // Same type and same value (texts compared exactly).
    bool operator==(const VARIANT& other) const noexcept;
    bool operator!=(const VARIANT& other) const noexcept { return !(*this == other); }

private:
    void SetText(const wchar_t* text, size_t length);
    _variant_t Converted(VARTYPE vt) const;
};
