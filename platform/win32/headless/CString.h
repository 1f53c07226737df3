// CStringW (CString): the MFC string as our code uses it, over std::wstring.
// Indexes and lengths are in wide characters. Format follows Windows semantics (WinFormat.h).
// GetBuffer / ReleaseBuffer: the buffer returned stays valid until the next change of the
// string; ReleaseBuffer(-1) takes the length up to the first zero.
// Case changes and case-blind comparisons use the Unicode rules of the C library's
// UTF-8 locale, independent of the user's locale.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

class CStringW
{
public:
    CStringW() = default;
    CStringW(const wchar_t* text) : m_str(text ? text : L"") {}
    CStringW(const wchar_t* text, int length)
        : m_str(text ? std::wstring(text, static_cast<size_t>(length > 0 ? length : 0)) : std::wstring())
    {
    }
    CStringW(wchar_t ch, int repeat = 1) : m_str(static_cast<size_t>(repeat > 0 ? repeat : 0), ch) {}
    explicit CStringW(std::wstring text) : m_str(std::move(text)) {}
    explicit CStringW(std::wstring_view text) : m_str(text) {}
    // Narrow text is UTF-8 (the layer's ANSI code page).
    explicit CStringW(const char* utf8);

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    wchar_t GetAt(int index) const { return m_str.at(static_cast<size_t>(index)); }
    void SetAt(int index, wchar_t ch) { m_str.at(static_cast<size_t>(index)) = ch; }
    wchar_t operator[](int index) const { return GetAt(index); }
    operator const wchar_t*() const { return m_str.c_str(); }
    const wchar_t* GetString() const { return m_str.c_str(); }
    const std::wstring& str() const { return m_str; }
    std::wstring& str() { return m_str; }

    CStringW& operator=(const wchar_t* text)
    {
        m_str = text ? text : L"";
        return *this;
    }
    CStringW& operator=(wchar_t ch)
    {
        m_str.assign(1, ch);
        return *this;
    }
    CStringW& operator+=(const CStringW& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CStringW& operator+=(const wchar_t* s)
    {
        if (s)
            m_str += s;
        return *this;
    }
    CStringW& operator+=(wchar_t ch)
    {
        m_str += ch;
        return *this;
    }
    void Append(const wchar_t* s) { *this += s; }
    void Append(const wchar_t* s, int length)
    {
        m_str.append(s, static_cast<size_t>(length > 0 ? length : 0));
    }
    void AppendChar(wchar_t ch) { m_str += ch; }

    // Ordinal comparison: <0, 0, >0.
    int Compare(const wchar_t* other) const;
    int CompareNoCase(const wchar_t* other) const;

    // Searches return -1 when nothing is found or start is out of range.
    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int FindOneOf(const wchar_t* chars) const;
    int ReverseFind(wchar_t ch) const;

    // Out-of-range arguments are clamped, as MFC does.
    CStringW Mid(int first) const;
    CStringW Mid(int first, int count) const;
    CStringW Left(int count) const;
    CStringW Right(int count) const;
    CStringW SpanIncluding(const wchar_t* chars) const;
    CStringW SpanExcluding(const wchar_t* chars) const;

    CStringW& MakeLower();
    CStringW& MakeUpper();
    CStringW& MakeReverse();
    CStringW& Trim();
    CStringW& Trim(wchar_t ch);
    CStringW& Trim(const wchar_t* chars);
    CStringW& TrimLeft();
    CStringW& TrimLeft(wchar_t ch);
    CStringW& TrimLeft(const wchar_t* chars);
    CStringW& TrimRight();
    CStringW& TrimRight(wchar_t ch);
    CStringW& TrimRight(const wchar_t* chars);

    // Return the number of replaced or removed characters / occurrences.
    int Replace(wchar_t from, wchar_t to);
    int Replace(const wchar_t* from, const wchar_t* to);
    int Remove(wchar_t ch);
    // Return the new length.
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* text);
    int Delete(int index, int count = 1);

    // The next token after start (skipping leading delimiters); start becomes the position
    // after it, or -1 when no token is left (the result is then empty).
    CStringW Tokenize(const wchar_t* delimiters, int& start) const;

    void Format(const wchar_t* format, ...);
    void FormatV(const wchar_t* format, va_list args);
    void AppendFormat(const wchar_t* format, ...);

    wchar_t* GetBuffer() { return GetBuffer(0); }
    wchar_t* GetBuffer(int minLength);
    wchar_t* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    std::wstring m_str;
};

using CString = CStringW;

inline CStringW operator+(const CStringW& a, const CStringW& b)
{
    CStringW r(a);
    r += b;
    return r;
}
inline CStringW operator+(const CStringW& a, const wchar_t* b)
{
    CStringW r(a);
    r += b;
    return r;
}
inline CStringW operator+(const wchar_t* a, const CStringW& b)
{
    CStringW r(a);
    r += b;
    return r;
}
inline CStringW operator+(const CStringW& a, wchar_t b)
{
    CStringW r(a);
    r += b;
    return r;
}
inline bool operator==(const CStringW& a, const CStringW& b)
{
    return a.str() == b.str();
}
inline bool operator==(const CStringW& a, const wchar_t* b)
{
    return a.Compare(b) == 0;
}
inline bool operator==(const wchar_t* a, const CStringW& b)
{
    return b.Compare(a) == 0;
}
inline bool operator!=(const CStringW& a, const CStringW& b)
{
    return !(a == b);
}
inline bool operator!=(const CStringW& a, const wchar_t* b)
{
    return !(a == b);
}
inline bool operator<(const CStringW& a, const CStringW& b)
{
    return a.str() < b.str();
}

template <> struct std::hash<CStringW>
{
    size_t operator()(const CStringW& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};

namespace snap
{
// Unicode case mapping of one character, independent of the user's locale.
wchar_t ToLowerChar(wchar_t ch);
wchar_t ToUpperChar(wchar_t ch);
// Case-blind ordinal comparison of two texts (<0, 0, >0).
int CompareNoCase(std::wstring_view a, std::wstring_view b);
} // namespace snap
