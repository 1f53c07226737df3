/*
 * Finds translated texts in XML language files and fills in placeholders such as the product name.
 * LoadLanguageList collects the known files by language id, and LoadTranslationMap then reads the
 * chosen file into the map that Translate searches. The id list also tells LoadTranslationMap
 * which language it has loaded, so the list must be filled first. TranslateForLanguage uses the
 * loaded map when the language fits and otherwise reads the other language's file directly. Names,
 * options and error boxes come from the host.
 */
#include "framework/LanguageManager.h"

#include "framework/ProgramOptions.h"

#include "platform/msxml/XmlDom.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"

#include <array>
#include <string>

using MSXML2::IXMLDOMDocumentPtr;
using MSXML2::IXMLDOMNodeListPtr;
using MSXML2::IXMLDOMNodePtr;

namespace
{
// The low ten bits of a LANGID hold the primary language: 1033 (0x409) and 2057 (0x809) both give
// 9, English.
constexpr LANGID kPrimaryMask = 0x3FF;
constexpr LANGID kEnglishUS = 1033;

CString ProgramPath(const CString& fileName)
{
    return CString(snap::JoinPath(snap::GetProgramFolder(), fileName.str()).c_str());
}

IXMLDOMDocumentPtr LoadDocument(const CString& path)
{
    IXMLDOMDocumentPtr document;
    if (FAILED(MSXML2::CreateDOMDocument(&document)) || !document)
        return nullptr;
    // Loading must be synchronous, or load could return before the document is ready to be
    // queried.
    document->Putasync(VARIANT_FALSE);
    document->PutvalidateOnParse(VARIANT_FALSE);
    if (document->load(_variant_t(path.GetString())) == VARIANT_FALSE)
        return nullptr;
    return document;
}

// The attribute's text; false when the element lacks it.
bool AttributeText(const IXMLDOMNodePtr& node, LPCWSTR name, CString& text)
{
    const MSXML2::IXMLDOMNamedNodeMapPtr attributes = node->Getattributes();
    if (!attributes)
        return false;
    const IXMLDOMNodePtr attribute = attributes->getNamedItem(name);
    if (!attribute)
        return false;
    text = CString(attribute->Gettext().view());
    return true;
}
} // namespace

CLanguageManager::CLanguageManager(ILanguageHost* host) : m_host(host) {}

CLanguageManager::~CLanguageManager() = default;

bool CLanguageManager::LoadLanguageList()
{
    if (CProgramOptions* options = m_host ? m_host->GetOptions() : nullptr)
    {
        LanguageFileMap languages;
        options->EnumLanguages(languages);
        // Merges into the existing list: a repeated id takes the new file, and ids no longer in
        // the options stay.
        for (const auto& [id, file] : languages)
            m_languageFiles[id] = file;
    }
    return true;
}

// Tries the options' file, then the file for the user's interface language, then english.xml. Both
// fallbacks also change the language set in the options, so this is more than a query. The result
// is empty only when there are no options.
CString CLanguageManager::GetLanguageXmlFile(bool useDefault)
{
    CProgramOptions* options = m_host ? m_host->GetOptions() : nullptr;
    if (!options)
        return CString();
    CString file = options->GetLanguageXml(useDefault);
    if (file.IsEmpty())
    {
        options->SetLanguage(m_host->GetUserUILanguage());
        file = options->GetLanguageXml(false);
    }
    if (file.IsEmpty())
    {
        file = L"english.xml";
        options->SetLanguage(kEnglishUS);
    }
    return file;
}

bool CLanguageManager::AttemptLoad(const CString& path, std::map<CString, CString>& items)
{
    try
    {
        const IXMLDOMDocumentPtr document = LoadDocument(path);
        if (!document)
            return false;
        // Exactly one LanguageOptions at the top: a second one (or none) is a broken file.
        const IXMLDOMNodeListPtr roots = document->selectNodes(L"/LanguageOptions");
        if (roots->Getlength() != 1)
            return false;
        const IXMLDOMNodeListPtr children = roots->Getitem(0)->GetchildNodes();
        for (long i = 0; i < children->Getlength(); ++i)
        {
            const IXMLDOMNodePtr child = children->Getitem(i);
            CString name, text;
            // Comments, other non-element nodes and items with a missing or empty name or text are
            // skipped, so an untranslated item later shows its own name.
            if (child->GetnodeType() != MSXML2::NODE_ELEMENT || !AttributeText(child, L"ItemName", name) ||
                !AttributeText(child, L"ItemTranslation", text) || name.IsEmpty() || text.IsEmpty())
                continue;
            // emplace keeps the first entry when a name occurs twice in the file.
            items.emplace(name, text);
        }
        return true;
    }
    catch (const _com_error&)
    {
        return false;
    }
}

bool CLanguageManager::LoadTranslationMap(bool clearFirst, LPCWSTR prefix)
{
    if (clearFirst)
        m_translations.clear();
    const CString start(prefix ? prefix : L"");

    // Read into a scratch map so a failed attempt leaves the translations as they were.
    std::map<CString, CString> items;
    CString file = GetLanguageXmlFile(false);
    // The prefix goes in front of the file name: "lw" and "english.xml" give lwenglish.xml in the
    // program folder.
    bool loaded = !file.IsEmpty() && m_host && AttemptLoad(ProgramPath(start + file), items);
    if (!loaded)
    {
        if (m_host)
            m_host->ShowError(L"Unable to load translation map");
        // An attempt that broke off on a COM error may have left some entries behind.
        items.clear();
        file = GetLanguageXmlFile(true);
        loaded = !file.IsEmpty() && m_host && AttemptLoad(ProgramPath(start + file), items);
        if (!loaded)
            return false;
    }
    // Names already in the map keep their text, so a file loaded earlier takes precedence over one
    // loaded later without clearing.
    for (const auto& [name, text] : items)
        m_translations.emplace(name, text);

    // Compares the file name without its prefix and takes the first id that uses it. If no entry
    // matches, m_language keeps its value.
    for (const auto& [id, languageFile] : m_languageFiles)
    {
        if (languageFile == file)
        {
            m_language = id;
            break;
        }
    }
    return true;
}

CString CLanguageManager::Translate(LPCWSTR item, bool lookUp)
{
    const CString name(item ? item : L"");
    CString source = name;
    if (lookUp)
    {
        if (const auto found = m_translations.find(name); found != m_translations.end())
            source = found->second;
    }
    // Most calls can end here, since only a brace can begin a placeholder.
    if (source.Find(L'{') < 0)
        return source;

    // One scan over the text: each placeholder is replaced where it stands and the scan
    // goes on after it, so an inserted value (a product name holding "{version}", say) is
    // never expanded again and cannot make the text grow without end.
    struct Placeholder
    {
        const wchar_t* name;
        CString (CLanguageManager::*value)();
        wchar_t fixed;
    };
    // The first three entries must keep their places, because the code below picks their host
    // value by index. The others carry either a member function or a fixed character.
    const std::array<Placeholder, 7> placeholders{{
        {L"{applicationname}", nullptr, 0},
        {L"{companyname}", nullptr, 0},
        {L"{version}", nullptr, 0},
        {L"{applicationurl_name}", &CLanguageManager::ExpandUrlName, 0},
        {L"{applicationurl_link}", &CLanguageManager::ExpandUrlLink, 0},
        {L"{n}", nullptr, L'\n'},
        {L"{t}", nullptr, L'\t'},
    }};
    const std::wstring& text = source.str();
    std::wstring result;
    result.reserve(text.size());
    for (size_t pos = 0; pos < text.size();)
    {
        if (text[pos] != L'{')
        {
            result += text[pos++];
            continue;
        }
        bool replaced = false;
        for (size_t k = 0; k < placeholders.size() && !replaced; ++k)
        {
            const std::wstring_view key(placeholders[k].name);
            // A key cut off by the end of the text, such as a final "{n", does not match and is
            // copied as it stands.
            if (text.compare(pos, key.size(), key) != 0)
                continue;
            if (placeholders[k].fixed)
                result += placeholders[k].fixed;
            else if (placeholders[k].value)
                result += (this->*placeholders[k].value)().str();
            else if (m_host)
            {
                const CString value = k == 0   ? m_host->GetProductName()
                                      : k == 1 ? m_host->GetCompanyFolderName()
                                               : m_host->GetVersionText();
                result += value.str();
            }
            // Moves past the whole key: in "A{t}B" the scan goes from 1 to 4 and continues with B.
            // Without a host, a key that needs one is removed and nothing takes its place.
            pos += key.size();
            replaced = true;
        }
        // An unknown brace is copied as one character, so a real placeholder right behind it is
        // still found.
        if (!replaced)
            result += text[pos++];
    }
    return CString(result.c_str());
}

// Splits an HTML anchor into its text and address. For "<a href='addr'>Name</a>" the brackets are
// at 0, 14 and 19, so the display text is the 4 characters from 15, "Name", and the quotes at 8
// and 13 enclose "addr". Input without a complete tag or a single-quoted address comes back
// unchanged in both results.
void CLanguageManager::SplitProductUrl(const CString& url, CString& name, CString& link)
{
    name = url;
    link = url;
    const int open = url.Find(L'<');
    if (open < 0)
        return;
    const int close = url.Find(L'>', open);
    if (close < 0)
        return;
    CString display;
    if (const int next = url.Find(L'<', close); next >= 0)
        display = url.Mid(close + 1, next - close - 1);
    const CString tag = url.Mid(open, close - open);
    CString address;
    if (const int first = tag.Find(L'\''); first >= 0)
    {
        if (const int second = tag.Find(L'\'', first + 1); second >= 0)
            address = tag.Mid(first + 1, second - first - 1);
    }
    if (address.IsEmpty())
        return;
    link = address;
    // An anchor without text shows its address.
    name = display.IsEmpty() ? address : display;
}

CString CLanguageManager::ExpandUrlName()
{
    CString name, link;
    SplitProductUrl(m_host ? m_host->GetProductURL() : CString(), name, link);
    return name;
}

CString CLanguageManager::ExpandUrlLink()
{
    CString name, link;
    SplitProductUrl(m_host ? m_host->GetProductURL() : CString(), name, link);
    return link;
}

CString CLanguageManager::TranslateForLanguage(LANGID language, LPCWSTR item, bool fallBackToEnglish)
{
    // Only primary languages are compared, so a request for British English is served from a
    // loaded US English map.
    if ((language & kPrimaryMask) == (m_language & kPrimaryMask))
        return Translate(item, true);

    // Any listed language of the same primary language serves, whatever its sub-language.
    CString file;
    for (const auto& [id, languageFile] : m_languageFiles)
    {
        if ((id & kPrimaryMask) == (language & kPrimaryMask))
        {
            file = languageFile;
            break;
        }
    }
    if (file.IsEmpty())
    {
        if (!fallBackToEnglish)
            return CString();
        file = L"english.xml";
    }
    CString text;
    // The plain file is asked before the "lw" one, the same precedence as in the loaded map.
    if (LookupInFile(file, item, text) || LookupInFile(CString(L"lw") + file, item, text))
        return text;
    return CString();
}

// Parses the file again on each call and keeps nothing, so it suits single lookups. text is
// changed only when the result is true.
bool CLanguageManager::LookupInFile(LPCWSTR fileName, LPCWSTR item, CString& text)
{
    if (!fileName || !item)
        return false;
    try
    {
        const IXMLDOMDocumentPtr document = LoadDocument(ProgramPath(CString(fileName)));
        if (!document)
            return false;
        // The item name is compared here rather than put into the XPath text, so a name
        // holding quotes cannot change what the expression selects.
        const IXMLDOMNodeListPtr nodes = document->selectNodes(L"//LanguageOptions/ItemForTranslation");
        for (long i = 0; i < nodes->Getlength(); ++i)
        {
            const IXMLDOMNodePtr node = nodes->Getitem(i);
            CString name;
            // The first item with this name decides; if it has no translation attribute, the
            // search ends with false.
            if (AttributeText(node, L"ItemName", name) && name == item)
                return AttributeText(node, L"ItemTranslation", text);
        }
    }
    catch (const _com_error&)
    {
    }
    return false;
}
