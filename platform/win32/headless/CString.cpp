/*
 * Implements the larger methods of the wide string class, with the case mapping that they share.
 * Searches turn std::wstring positions into int indexes, extractors clamp their arguments and
 * return new strings, and the editing methods change m_str in place. Trimming, spanning and
 * tokenizing test characters through one helper, Contains, while case changes and case-blind
 * compares go through one locale object made at load. Formatting is handed to FormatWinV, and the
 * result replaces or extends m_str.
 */
#include "platform/win32/headless/CString.h"

#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/WinFormat.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace snap
{
namespace
{
// Owned, so that a library holding this code frees the locale when it is unloaded: after
// dlclose nothing points at it any more and it would be lost.
class OwnedLocale
{
public:
    // Only LC_CTYPE is asked for, since case mapping is all that is looked up here. Where the
    // system has no C.UTF-8 locale, the plain C locale takes its place.
    OwnedLocale() : m_loc(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0)))
    {
        if (!m_loc)
            m_loc = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }
    ~OwnedLocale()
    {
        if (m_loc)
            freelocale(m_loc);
    }
    // A copy would hold the same locale_t and free it a second time.
    OwnedLocale(const OwnedLocale&) = delete;
    OwnedLocale& operator=(const OwnedLocale&) = delete;
    locale_t Get() const { return m_loc; }

private:
    locale_t m_loc;
};

locale_t UnicodeLocale()
{
    // A function-local static is made once, on the first call, so initializers of other files can
    // already use it, whatever order they run in.
    static const OwnedLocale loc;
    return loc.Get();
}

// Made at load, before any static made on first use, so it is destroyed after them all and
// their destructors may still compare names.
[[maybe_unused]] const locale_t g_unicodeLocaleAtLoad = UnicodeLocale();
} // namespace

wchar_t ToLowerChar(wchar_t ch)
{
    // Names are mostly ASCII, and the locale's look-up is the slow part of every compare.
    if (ch < 0x80)
        return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch + (L'a' - L'A')) : ch;
    return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(ch), UnicodeLocale()));
}

wchar_t ToUpperChar(wchar_t ch)
{
    return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(ch), UnicodeLocale()));
}

int CompareNoCase(std::wstring_view a, std::wstring_view b)
{
    // Characters compare by the code value of their lower-case form, so '_' (0x5F) sorts before
    // 'A', which counts as 0x61. When the common part is equal, the shorter text comes first:
    // "abc" against "ABCD" gives -1.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t x = ToLowerChar(a[i]), y = ToLowerChar(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace snap

namespace
{
bool Contains(const wchar_t* chars, wchar_t ch)
{
    // wcschr also finds the terminating zero, so without the test of ch a zero character would
    // count as a member of every set. A null set has no members.
    return chars && ch && std::wcschr(chars, ch);
}
constexpr const wchar_t* kWhitespace = L" \t\r\n\v\f";
} // namespace

CStringW::CStringW(const char* utf8) : m_str(utf8 ? snap::WideFromUtf8(utf8) : std::wstring()) {}

int CStringW::Compare(const wchar_t* other) const
{
    // Null compares as empty text. The other text ends at its first zero, while m_str is compared
    // over its full length, so a string with an embedded zero is not equal to its visible part.
    const int r = m_str.compare(other ? other : L"");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CStringW::CompareNoCase(const wchar_t* other) const
{
    return snap::CompareNoCase(m_str, other ? other : L"");
}

int CStringW::Find(wchar_t ch, int start) const
{
    // A start equal to the length is accepted and finds nothing; a negative one must be refused
    // before the cast makes it a huge size_t.
    if (start < 0 || static_cast<size_t>(start) > m_str.size())
        return -1;
    const size_t pos = m_str.find(ch, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CStringW::Find(const wchar_t* sub, int start) const
{
    // An empty sub is found at start itself, even when start is the length.
    if (!sub || start < 0 || static_cast<size_t>(start) > m_str.size())
        return -1;
    const size_t pos = m_str.find(sub, static_cast<size_t>(start));
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CStringW::FindOneOf(const wchar_t* chars) const
{
    if (!chars || !*chars)
        return -1;
    const size_t pos = m_str.find_first_of(chars);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

int CStringW::ReverseFind(wchar_t ch) const
{
    const size_t pos = m_str.rfind(ch);
    return pos == std::wstring::npos ? -1 : static_cast<int>(pos);
}

CStringW CStringW::Mid(int first) const
{
    return Mid(first, GetLength());
}

CStringW CStringW::Mid(int first, int count) const
{
    const int len = GetLength();
    // first is clamped before count, because the room for count depends on it: with 5 characters,
    // Mid(3, 10) takes 2 and Mid(9, 1) gives an empty string. A negative first becomes 0 without
    // shortening count.
    first = std::clamp(first, 0, len);
    count = std::clamp(count, 0, len - first);
    return CStringW(m_str.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CStringW CStringW::Left(int count) const
{
    return Mid(0, count);
}

CStringW CStringW::Right(int count) const
{
    // Clamped before the subtraction: with 3 characters, Right(5) becomes Mid(0, 3), the whole
    // text.
    count = std::clamp(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

CStringW CStringW::SpanIncluding(const wchar_t* chars) const
{
    size_t n = 0;
    while (n < m_str.size() && Contains(chars, m_str[n]))
        ++n;
    return CStringW(m_str.substr(0, n));
}

CStringW CStringW::SpanExcluding(const wchar_t* chars) const
{
    // With a null set this runs to the end and returns the whole text, where SpanIncluding returns
    // an empty one.
    size_t n = 0;
    while (n < m_str.size() && !Contains(chars, m_str[n]))
        ++n;
    return CStringW(m_str.substr(0, n));
}

CStringW& CStringW::MakeLower()
{
    for (auto& c : m_str)
        c = snap::ToLowerChar(c);
    return *this;
}

CStringW& CStringW::MakeUpper()
{
    for (auto& c : m_str)
        c = snap::ToUpperChar(c);
    return *this;
}

CStringW& CStringW::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CStringW& CStringW::Trim()
{
    // The right end goes first, so the erase at the front has fewer characters to move.
    return TrimRight().TrimLeft();
}
CStringW& CStringW::Trim(wchar_t ch)
{
    return TrimRight(ch).TrimLeft(ch);
}
CStringW& CStringW::Trim(const wchar_t* chars)
{
    return TrimRight(chars).TrimLeft(chars);
}
CStringW& CStringW::TrimLeft()
{
    return TrimLeft(kWhitespace);
}
CStringW& CStringW::TrimRight()
{
    return TrimRight(kWhitespace);
}

CStringW& CStringW::TrimLeft(wchar_t ch)
{
    // A ch of 0 makes the set empty, and nothing is trimmed.
    const wchar_t set[2] = {ch, 0};
    return TrimLeft(set);
}

CStringW& CStringW::TrimRight(wchar_t ch)
{
    const wchar_t set[2] = {ch, 0};
    return TrimRight(set);
}

CStringW& CStringW::TrimLeft(const wchar_t* chars)
{
    size_t n = 0;
    while (n < m_str.size() && Contains(chars, m_str[n]))
        ++n;
    m_str.erase(0, n);
    return *this;
}

CStringW& CStringW::TrimRight(const wchar_t* chars)
{
    size_t n = m_str.size();
    while (n > 0 && Contains(chars, m_str[n - 1]))
        --n;
    m_str.resize(n);
    return *this;
}

int CStringW::Replace(wchar_t from, wchar_t to)
{
    int count = 0;
    for (auto& c : m_str)
        if (c == from)
            c = to, ++count;
    return count;
}

int CStringW::Replace(const wchar_t* from, const wchar_t* to)
{
    // An empty from would be found at pos each time, and the loop below would not advance.
    if (!from || !*from)
        return 0;
    const std::wstring f(from), t(to ? to : L"");
    int count = 0;
    std::wstring out;
    size_t pos = 0;
    // The search goes on behind each hit in the old text, so inserted text is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba" and a count of 1.
    for (size_t hit; (hit = m_str.find(f, pos)) != std::wstring::npos; pos = hit + f.size())
    {
        out.append(m_str, pos, hit - pos);
        out += t;
        ++count;
    }
    if (count)
    {
        out.append(m_str, pos, std::wstring::npos);
        m_str.swap(out);
    }
    return count;
}

int CStringW::Remove(wchar_t ch)
{
    const size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CStringW::Insert(int index, wchar_t ch)
{
    // The text is zero-terminated, so a ch of 0 inserts nothing.
    const wchar_t text[2] = {ch, 0};
    return Insert(index, text);
}

int CStringW::Insert(int index, const wchar_t* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        m_str.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CStringW::Delete(int index, int count)
{
    // A negative index becomes 0 with count unchanged, so Delete(-2, 3) removes the first three
    // characters. erase cuts count at the end of the text but throws for an index beyond it, hence
    // the test.
    index = std::max(index, 0);
    if (count > 0 && index < GetLength())
        m_str.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

CStringW CStringW::Tokenize(const wchar_t* delimiters, int& start) const
{
    if (start < 0)
        return CStringW();
    // In "a,,b" with "," the first call returns "a" and sets start to 2, the second skips the
    // other comma, returns "b" and sets start to 4, and the third finds nothing and sets -1. Empty
    // tokens are therefore not reported.
    size_t pos = static_cast<size_t>(start);
    while (pos < m_str.size() && Contains(delimiters, m_str[pos]))
        ++pos;
    if (pos >= m_str.size())
    {
        start = -1;
        return CStringW();
    }
    size_t end = pos;
    while (end < m_str.size() && !Contains(delimiters, m_str[end]))
        ++end;
    start = static_cast<int>(end < m_str.size() ? end + 1 : end);
    return CStringW(m_str.substr(pos, end - pos));
}

void CStringW::FormatV(const wchar_t* format, va_list args)
{
    // The text is complete before m_str is assigned, so an argument may point into this string's
    // own buffer. va_end stays with the caller.
    m_str = snap::FormatWinV(format, args);
}

void CStringW::Format(const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    FormatV(format, ap);
    va_end(ap);
}

void CStringW::AppendFormat(const wchar_t* format, ...)
{
    va_list ap;
    va_start(ap, format);
    m_str += snap::FormatWinV(format, ap);
    va_end(ap);
}

wchar_t* CStringW::GetBuffer(int minLength)
{
    // Growing fills with zeros and makes GetLength() return minLength until ReleaseBuffer: after
    // GetBuffer(260), writing "abc" and calling ReleaseBuffer() brings the length to 3.
    if (minLength > GetLength())
        m_str.resize(static_cast<size_t>(minLength));
    return m_str.data();
}

wchar_t* CStringW::GetBufferSetLength(int length)
{
    m_str.resize(static_cast<size_t>(std::max(length, 0)));
    return m_str.data();
}

void CStringW::ReleaseBuffer(int newLength)
{
    if (newLength < 0)
        newLength = static_cast<int>(std::wcslen(m_str.c_str()));
    // The length can only be cut here; a newLength beyond the buffer is reduced to it.
    m_str.resize(static_cast<size_t>(std::min(newLength, GetLength())));
}
