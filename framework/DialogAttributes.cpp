/*
 * Turns attribute text into numbers, flags, colours and alignments, with a fixed answer for text
 * that cannot be read. CAttributes fetches the attribute map once, in its constructor, looks a
 * name up on each call and passes the text to ReadInteger, ReadAlignment or the translator.
 * ReadColour stands apart from the class, since it needs a rule as well as the text.
 */
#include "framework/DialogAttributes.h"

#include <climits>

namespace
{
int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool Is(std::wstring_view value, const wchar_t* literal)
{
    return value.compare(literal) == 0;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Up to two hexadecimal digits after optional blanks, as %2x takes them; false when none.
bool ReadField(std::wstring_view value, size_t& at, int& field)
{
    // Blanks before a field do not count towards its two digits. The position is left after the
    // last digit taken, where the next field starts.
    while (at < value.size() && IsBlank(value[at]))
        ++at;
    int digits = 0;
    field = 0;
    while (digits < 2 && at < value.size() && HexDigit(value[at]) >= 0)
    {
        field = field * 16 + HexDigit(value[at]);
        ++at;
        ++digits;
    }
    return digits > 0;
}
} // namespace

namespace snap::dialog
{
int ReadInteger(std::wstring_view value)
{
    size_t at = 0;
    while (at < value.size() && IsBlank(value[at]))
        ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == L'+' || value[at] == L'-'))
        negative = value[at++] == L'-';
    long long number = 0;
    for (; at < value.size() && value[at] >= L'0' && value[at] <= L'9'; ++at)
    {
        number = number * 10 + (value[at] - L'0');
        // Held one above INT_MAX so that long digit strings cannot overflow, yet -2147483648 still
        // comes out exactly. "99999999999" ends as 2147483647 and "-99999999999" as -2147483648.
        if (number > static_cast<long long>(INT_MAX) + 1)
            number = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        number = -number;
    if (number > INT_MAX)
        number = INT_MAX;
    return static_cast<int>(number);
}

std::optional<COLORREF> ReadColour(std::wstring_view value, ColourRule rule)
{
    if (Is(value, L"blue"))
        return RGB(0, 0, 255);
    if (Is(value, L"lightgray"))
        return RGB(192, 192, 192);
    if (Is(value, L"gray"))
        return RGB(128, 128, 128);
    if (Is(value, L"white"))
        return RGB(255, 255, 255);
    // Comes before the "#" test, so this rule gives a colour even for an empty value.
    if (rule == ColourRule::NamesOnly)
        return RGB(0, 0, 0);
    if (value.empty() || value[0] != L'#')
        return rule == ColourRule::NamesOrFields ? std::optional<COLORREF>(RGB(0, 0, 0)) : std::nullopt;
    int fields[3] = {0, 0, 0};
    int read = 0;
    size_t at = 1;
    // "#ff8000" gives 255, 128 and 0, so 255 + 256 × 128 = 33023. "#F 80" gives only 15 and 128:
    // NamesOrFields takes the third field as 0, NamesOrAllFields gives nothing.
    while (read < 3 && ReadField(value, at, fields[read]))
        ++read;
    if (rule == ColourRule::NamesOrAllFields && read < 3)
        return std::nullopt;
    for (int i = read; i < 3; ++i)
        fields[i] = 0;
    return static_cast<COLORREF>(fields[0] + 256 * fields[1] + 65536 * fields[2]);
}

int ReadAlignment(std::wstring_view value, bool horizontal)
{
    if (Is(value, horizontal ? L"top" : L"left"))
        return 0;
    if (Is(value, horizontal ? L"bottom" : L"right"))
        return 2;
    return 1;
}

// A null element leaves the map null; Has then answers false and the readers give their defaults.
CAttributes::CAttributes(const MSXML2::IXMLDOMNodePtr& element, const snap::Translator& translate)
    : m_attributes(element ? element->Getattributes() : nullptr), m_translate(translate)
{
}

bool CAttributes::Has(LPCWSTR name) const
{
    return m_attributes && m_attributes->getNamedItem(name) != nullptr;
}

std::wstring CAttributes::Text(LPCWSTR name, LPCWSTR fallback) const
{
    MSXML2::IXMLDOMNodePtr attribute = m_attributes ? m_attributes->getNamedItem(name) : nullptr;
    if (!attribute)
        return fallback ? fallback : L"";
    const _bstr_t text = attribute->Gettext();
    // An empty _bstr_t may convert to a null pointer, from which no std::wstring may be built.
    return text.length() ? std::wstring(static_cast<const wchar_t*>(text), text.length()) : std::wstring();
}

int CAttributes::Integer(LPCWSTR name, int fallback) const
{
    return Has(name) ? ReadInteger(Text(name)) : fallback;
}

bool CAttributes::TrueFlag(LPCWSTR name) const
{
    return Has(name) && Text(name) == L"true";
}

bool CAttributes::NumberFlag(LPCWSTR name) const
{
    return Has(name) && ReadInteger(Text(name)) != 0;
}

std::wstring CAttributes::TextItem(LPCWSTR name) const
{
    return Has(name) ? m_translate(Text(name).c_str()).str() : std::wstring();
}

int CAttributes::Alignment(LPCWSTR name, bool horizontal) const
{
    // An absent attribute is read as "left": 0 in a vertical container, but 1 in a horizontal one,
    // where only "top" and "bottom" are matched.
    return ReadAlignment(Has(name) ? Text(name) : std::wstring(L"left"), horizontal);
}
} // namespace snap::dialog
