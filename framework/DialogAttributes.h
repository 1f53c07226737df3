// The readers of the attribute values of "commonui.xml" descriptions. Every value is a
// string; these functions turn one into what the builder needs. Names compare exactly.
//
//   integer        leading blanks and one sign, then decimal digits up to the first other
//                  character; no digits: 0 (values beyond 32 bits are held at the limit)
//   flag "true"    true only for exactly "true"
//   flag, number   true when the value read as an integer is not 0 ("true" is false)
//   colour         "blue", "lightgray", "gray", "white", or "#" and three fields of up to two
//                  hexadecimal digits (red, green, blue), as "#%2x%2x%2x" reads them; how far
//                  each element takes it is the ColourRule
//   alignment      "left"/"right" (or "top"/"bottom" across a horizontal container): 0/2,
//                  anything else 1
#pragma once

#include "framework/Translator.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/headless/WinTypes.h"

#include <optional>
#include <string>

namespace snap::dialog
{
int ReadInteger(std::wstring_view value);

enum class ColourRule
{
    // Statics and hyperlinks: the names or "#"; a field that cannot be read counts as 0.
    NamesOrFields,
    // Dividers: the names or "#" with all three fields; otherwise nothing.
    NamesOrAllFields,
    // Path messages: the four names only; anything else is black.
    NamesOnly,
};
// The colour the value gives under the rule, or nothing (the element's default stays).
std::optional<COLORREF> ReadColour(std::wstring_view value, ColourRule rule);

// 0, 1 or 2; horizontal reads "top" and "bottom".
int ReadAlignment(std::wstring_view value, bool horizontal);

// Attributes of an element node; an absent attribute gives the default. Text items go
// through the translator given.
class CAttributes
{
public:
    explicit CAttributes(const MSXML2::IXMLDOMNodePtr& element, const snap::Translator& translate = {});
    bool Has(LPCWSTR name) const;
    std::wstring Text(LPCWSTR name, LPCWSTR fallback = L"") const;
    int Integer(LPCWSTR name, int fallback) const;
    bool TrueFlag(LPCWSTR name) const;
    bool NumberFlag(LPCWSTR name) const;
    // The text item translated (placeholders expanded); empty when absent.
    std::wstring TextItem(LPCWSTR name) const;
    int Alignment(LPCWSTR name, bool horizontal) const;

private:
    MSXML2::IXMLDOMNamedNodeMapPtr m_attributes;
    snap::Translator m_translate;
};
} // namespace snap::dialog
