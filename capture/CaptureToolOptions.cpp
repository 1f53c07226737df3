/*
 * Finds the option values that apply to the capture about to run. The run-time map holds the
 * capture mode, the mode selects a profile name, and the item is then looked up in the options
 * document, either node by node (GetProfileItem) or through an XPath (GetProfileValueByPath). In
 * both ways a value that stands for "<ByDefault>" is replaced by the one from DefaultProfile.
 * ReadImageEditors works apart from the profiles, on the ImageType settings of the same document,
 * in two passes whose order matters.
 */
#include "capture/CaptureToolOptions.h"

#include "framework/OpenWithCommand.h"
#include "framework/OpenWithList.h"

#include "platform/msxml/XmlDom.h"

#include <cwctype>
#include <optional>

using namespace MSXML2;

namespace
{
constexpr wchar_t kDefaultProfile[] = L"DefaultProfile";
constexpr wchar_t kByDefault[] = L"<ByDefault>";

// Gives null for a null node and for a node that cannot have attributes, such as text or a
// comment, so that callers walking mixed children need to test just one pointer.
IXMLDOMNodePtr AttributeOf(const IXMLDOMNodePtr& node, LPCWSTR name)
{
    const IXMLDOMNamedNodeMapPtr attributes = node ? node->Getattributes() : nullptr;
    return attributes ? attributes->getNamedItem(name) : nullptr;
}

// The first child whose attribute Name is exactly name.
IXMLDOMNodePtr ChildNamed(const IXMLDOMNodePtr& parent, std::wstring_view name)
{
    const IXMLDOMNodeListPtr children = parent->GetchildNodes();
    for (long i = 0, n = children->Getlength(); i < n; ++i)
    {
        const IXMLDOMNodePtr child = children->Getitem(i);
        const IXMLDOMNodePtr childName = AttributeOf(child, L"Name");
        if (childName && childName->Gettext().view() == name)
            return child;
    }
    return nullptr;
}

// A whole decimal integer (blanks around it allowed), as a value converts to a number;
// nothing for any other text.
std::optional<long long> IntegerOf(std::wstring_view text)
{
    while (!text.empty() && std::iswspace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && std::iswspace(text.back()))
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == L'-' || text.front() == L'+'))
    {
        negative = text.front() == L'-';
        text.remove_prefix(1);
    }
    // Eighteen digits reach at most 999,999,999,999,999,999, below the long long limit of about
    // 9.22e18, so the loop cannot overflow. Leading zeros count towards the eighteen. A lone sign
    // is empty by now and is refused here too.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    long long value = 0;
    for (const wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        // " -42 " arrives here as "42" with negative set: 0 * 10 + 4 = 4, then 4 * 10 + 2 = 42,
        // returned as -42.
        value = value * 10 + (c - L'0');
    }
    return negative ? -value : value;
}

// Only text is lowered, so part must be given in lower case or it is never found.
bool ContainsNoCase(const CString& text, std::wstring_view part)
{
    std::wstring lower = text.str();
    for (auto& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    return lower.find(part) != std::wstring::npos;
}

// The system's own picture viewer, which shows but does not edit.
bool IsPictureViewer(const CString& exePath)
{
    return ContainsNoCase(exePath, L"rundll32.exe") || ContainsNoCase(exePath, L"imageview_fullscreen") ||
           ContainsNoCase(exePath, L"photoviewer.dll");
}

CString ProfileForMode(const VARIANT& mode)
{
    // Reads lVal without looking at vt, so the caller must have made sure of VT_I4. The -1 that
    // GetCurrentProfileName sets matches no case and ends in the default branch.
    switch (mode.lVal)
    {
    case CaptureModeFullScreen:
        return CString(L"FullScreenProfile");
    case CaptureModeWindow:
        return CString(L"WindowProfile");
    case CaptureModeRectangle:
        return CString(L"RectangleProfile");
    default:
        return CString(kDefaultProfile);
    }
}

// The item becomes a path step and is matched by its element name, while GetProfileItem matches
// the attribute Name; the two agree only as long as both carry the same text.
std::wstring ProfileItemPath(const CString& profile, LPCWSTR item)
{
    return L"//ToolOptions/Profiles/Profile[@Name = " + snap::XPathStringLiteral(profile.str()) + L"]/" +
           std::wstring(item ? item : L"");
}
} // namespace

CCaptureToolOptions::CCaptureToolOptions(bool load) : CProgramOptions(load)
{
    // The type matters as much as the number: GetCurrentProfileName takes a mode of any type but
    // VT_I4 for no mode at all.
    m_runtimeValues[CString(L"CaptureMode")] = _variant_t(static_cast<int>(CaptureModeWindow), VT_I4);
}

CCaptureToolOptions::~CCaptureToolOptions() = default;

HRESULT CCaptureToolOptions::GetRuntimeValue(LPCWSTR name, VARIANT* out)
{
    // operator[] inserts a missing name, so even this read can change the map.
    const _variant_t& value = m_runtimeValues[CString(name ? name : L"")];
    // Frees what out holds, so out must be an initialised VARIANT; stray bytes in it would be
    // taken for something to release.
    VariantClear(out);
    const HRESULT hr = VariantCopy(out, &value);
    if (FAILED(hr))
        _com_issue_error(hr);
    return S_OK;
}

HRESULT CCaptureToolOptions::SetRuntimeValue(LPCWSTR name, const VARIANT& value)
{
    m_runtimeValues[CString(name ? name : L"")] = _variant_t(value);
    return S_OK;
}

CString CCaptureToolOptions::GetCurrentProfileName(bool defaultForText)
{
    _variant_t mode;
    GetRuntimeValue(L"CaptureMode", &mode);
    // Replacing the mode before the type test makes the switched-off setting win over whatever is
    // stored, even over a text: -1 is a VT_I4, passes the test and leads to DefaultProfile.
    if (OptionText(GetProgramOption(L"MultipleCaptureProfiles", false)) == L"0")
        mode = _variant_t(-1, VT_I4);
    if (mode.vt != VT_I4)
        return defaultForText ? CString(kDefaultProfile) : CString();
    return ProfileForMode(mode);
}

_variant_t CCaptureToolOptions::GetProfileValue(LPCWSTR item, bool convert)
{
    // An empty name means that the mode is no VT_I4; it ends the lookup here, before the document
    // is touched.
    const CString profile = GetCurrentProfileName(false);
    if (profile.IsEmpty())
        return _variant_t(L"");
    return GetProfileItem(profile, item, convert);
}

// DOM errors are turned into the empty text, so a caller cannot tell a failure from a missing
// item. The fallback calls this method once more with DefaultProfile, and that second call cannot
// recurse again because the profile name then fails the test.
_variant_t CCaptureToolOptions::GetProfileItem(LPCWSTR profile, LPCWSTR item, bool convert)
{
    _variant_t result(L"");
    const std::wstring_view profileName(profile ? profile : L"");
    try
    {
        const IXMLDOMNodeListPtr lists = m_document->getElementsByTagName(L"Profiles");
        if (lists->Getlength() != 1)
            return result;
        const IXMLDOMNodePtr profileNode = ChildNamed(lists->Getitem(0), profileName);
        if (!profileNode)
            return result;
        const IXMLDOMNodePtr itemNode = ChildNamed(profileNode, item ? item : L"");
        if (!itemNode)
            return result;
        const IXMLDOMNodePtr valueNode = AttributeOf(itemNode, L"Value");
        result = valueNode ? _variant_t(valueNode->Gettext()) : _variant_t(L"");
        // Only after this step can a numeric Value show up as "<ByDefault>". Without convert, the
        // test below matches just a Value that holds the marker text itself.
        if (convert)
            result = GetChildName(result, itemNode);
    }
    catch (const _com_error&)
    {
        return _variant_t(L"");
    }
    // DefaultProfile's own "<ByDefault>" stays as it is: there is nothing further to fall back on.
    if (OptionText(result) == kByDefault && profileName != std::wstring_view(kDefaultProfile))
        return GetProfileItem(kDefaultProfile, item, true);
    return result;
}

_variant_t CCaptureToolOptions::GetProfileValueByPath(LPCWSTR item)
{
    const std::wstring path = ProfileItemPath(GetCurrentProfileName(true), item);
    _variant_t value = GetAttribute(path.c_str(), L"Value");
    // A Value that is no integer cannot be matched to an entry by number and is returned as read.
    const auto number = IntegerOf(OptionText(value).str());
    if (!number)
        return value;
    for (const OptionEntryMap& entry : ReadChildValues(path.c_str()))
    {
        const auto entryValue = entry.find(CString(L"Value"));
        // Compares two optionals: an entry whose Value is no integer is empty, differs from number
        // and is skipped. Numbers are compared, not texts, so "02" matches "2".
        if (entryValue == entry.end() || IntegerOf(entryValue->second.str()) != number)
            continue;
        const auto entryName = entry.find(CString(L"Name"));
        // With Value "2" and an entry {"<ByDefault>", "2"}, the result is DefaultProfile's Value.
        // If DefaultProfile is the current profile already, the same attribute is read again and
        // nothing changes.
        if (entryName != entry.end() && entryName->second == kByDefault)
            value = GetAttribute(ProfileItemPath(CString(kDefaultProfile), item).c_str(), L"Value");
        // The first entry with the number decides, whether or not it is the marker.
        break;
    }
    return value;
}

void CCaptureToolOptions::ReadImageEditors()
{
    // First pass: a stored class whose command leads to no executable is marked -1. It has to run
    // before the second query, which collects these marks.
    const IXMLDOMNodeListPtr settings = m_document->selectNodes(L"//ImageType");
    for (long i = 0, n = settings->Getlength(); i < n; ++i)
    {
        const IXMLDOMNodePtr setting = settings->Getitem(i);
        const IXMLDOMNodePtr name = AttributeOf(setting, L"Name");
        const IXMLDOMNodePtr value = AttributeOf(setting, L"Value");
        if (!name || !value)
            continue;
        const CString command = GetClassCommand(CString(value->Gettext().view()));
        if (GetExePathFromCommand(command).IsEmpty())
            value->Puttext(L"-1");
    }

    // Queried afresh to include the marks just set. XPath compares with a number here, so the
    // attribute's text is converted first and "-1.0" would match as well.
    const IXMLDOMNodeListPtr unset = m_document->selectNodes(L"//ImageType[@Value = -1]");
    for (long i = 0, n = unset->Getlength(); i < n; ++i)
    {
        const IXMLDOMNodePtr setting = unset->Getitem(i);
        const IXMLDOMNodePtr name = AttributeOf(setting, L"Name");
        const IXMLDOMNodePtr value = AttributeOf(setting, L"Value");
        if (!name || !value)
            continue;
        const COpenWithList programs(CString(name->Gettext().view()), FALSE);
        // Stays empty when no program opens the type; the setting then becomes an empty text and
        // no longer -1.
        CString choice;
        if (programs.GetCount() > 0)
        {
            choice = programs.GetClassName(0);
            // The first program is taken unless it is the viewer. Then the first one with "paint"
            // in its executable name replaces it, and if there is none the viewer stays.
            if (IsPictureViewer(programs.GetExePath(0)))
            {
                for (int k = 0; k < programs.GetCount(); ++k)
                {
                    if (ContainsNoCase(GetExeNameFromCommand(programs.GetExeFromEntry(k, TRUE)), L"paint"))
                    {
                        choice = programs.GetClassName(k);
                        break;
                    }
                }
            }
        }
        value->Puttext(_bstr_t(choice.GetString()));
    }
}
