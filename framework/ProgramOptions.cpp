/*
 * Keeps the program's options as an XML document that is read from the user's options file and,
 * when the shipped file is newer, first merged with it. One document holds the current state and
 * is what the getters and setters work on; a second holds the state last read or saved, and Save
 * writes only when the two differ. Options are reached by an XPath or by searching the
 * ProgramOptions section for a Name, and stored values can be translated to and from the names of
 * their choice entries. Failures while loading are thrown as numbered errors, while later reads
 * and changes turn document errors into empty or false results.
 */
#include "framework/ProgramOptions.h"

#include "framework/AppFolders.h"
#include "framework/KeptCopyName.h"
#include "framework/SystemInfo.h"

#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/FileCopy.h"
#include "platform/win32/headless/FileOps.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/WinFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

using namespace MSXML2;

namespace
{
CString ToCString(const _bstr_t& text)
{
    return CString(text.view());
}

// Gives null both for a node without an attribute map and for a name the map lacks, so callers
// test one pointer for either case.
IXMLDOMNodePtr AttributeOf(const IXMLDOMNodePtr& node, LPCWSTR name)
{
    const IXMLDOMNamedNodeMapPtr attributes = node->Getattributes();
    return attributes ? attributes->getNamedItem(name) : nullptr;
}

bool IsNonEmptyText(const VARIANT& v)
{
    // A null BSTR has length 0 and counts as empty. GetChildValue uses this test to tell a find
    // below a child from a search without one.
    if (v.vt == VT_BSTR)
        return SysStringLen(v.bstrVal) > 0;
    return v.vt != VT_EMPTY && v.vt != VT_NULL;
}

bool SameText(const _bstr_t& a, LPCWSTR b)
{
    // A null b compares as an empty text, since a wstring_view must not be built from a null
    // pointer.
    return a.view() == std::wstring_view(b ? b : L"");
}

// The number at the start of the text, as the C library reads a double but in every
// locale: blanks, sign, digits, fraction, exponent; 0 when there is no number.
double LeadingNumber(std::wstring_view s)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t' || s[i] == L'\r' || s[i] == L'\n'))
        ++i;
    // Only the part that forms a number is collected, as narrow characters for from_chars: "
    // 12.5e3 pt" gives "12.5e3" and so 12500.
    std::string number;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
    {
        // from_chars accepts no leading plus sign, so a plus is skipped and only a minus is passed
        // on.
        if (s[i] == L'-')
            number += '-';
        ++i;
    }
    size_t digits = 0;
    auto take = [&]
    {
        while (i < s.size() && s[i] >= L'0' && s[i] <= L'9')
        {
            number += static_cast<char>(s[i++]);
            ++digits;
        }
    };
    take();
    if (i < s.size() && s[i] == L'.')
    {
        number += '.';
        ++i;
        take();
    }
    // A lone sign or dot has no digits and gives 0. This also guarantees that number is not empty
    // when number[0] is read below.
    if (digits == 0)
        return 0;
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == L'e' || s[i] == L'E'))
    {
        // The exponent is read ahead with j and joined only when digits follow: "2em" stays 2,
        // while "2e3" gives 2000.
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == L'+' || s[j] == L'-'))
        {
            negativeExponent = s[j] == L'-';
            exponent += static_cast<char>(s[j++]);
        }
        const size_t first = j;
        while (j < s.size() && s[j] >= L'0' && s[j] <= L'9')
            exponent += static_cast<char>(s[j++]);
        if (j > first)
            number += exponent;
    }
    double value = 0;
    const auto r = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars leaves value unchanged when the number is out of range, so the C library's
    // results are put in here: "1e999" gives HUGE_VAL, "-1e999" its negative and "1e-999" gives 0.
    if (r.ec == std::errc::result_out_of_range)
        return negativeExponent ? 0.0 : (number[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    return value;
}

// An element's place among its siblings for the update: its tag and its Name, when it has
// one.
std::wstring SiblingKey(const IXMLDOMNodePtr& element)
{
    // The line break added below keeps tag and Name apart, as a tag cannot contain one; a tag
    // without a Name is the whole key.
    std::wstring key(element->GetnodeName().view());
    if (const IXMLDOMNodePtr name = AttributeOf(element, L"Name"))
        key += L'\n' + std::wstring(name->Gettext().view());
    return key;
}

// The child elements of a node by sibling key, each list in document order.
std::map<std::wstring, std::vector<IXMLDOMNodePtr>> ChildElementsByKey(const IXMLDOMNodePtr& node)
{
    std::map<std::wstring, std::vector<IXMLDOMNodePtr>> children;
    const IXMLDOMNodeListPtr list = node->GetchildNodes();
    const long count = list->Getlength();
    for (long i = 0; i < count; ++i)
    {
        const IXMLDOMNodePtr child = list->Getitem(i);
        if (child->GetnodeType() == NODE_ELEMENT)
            children[SiblingKey(child)].push_back(child);
    }
    return children;
}

// Gives the attributes of an element without a Value (settings the program keeps as
// attributes: the PDF dialog's, the page layout's, the header and footer) the user's text
// of each one that both copies have; Name places the element and stays the shipped one.
void CarryUserAttributes(const IXMLDOMNodePtr& shipped, const IXMLDOMNodePtr& user)
{
    const IXMLDOMNamedNodeMapPtr attributes = shipped->Getattributes();
    const long count = attributes ? attributes->Getlength() : 0;
    for (long i = 0; i < count; ++i)
    {
        const IXMLDOMNodePtr attribute = attributes->Getitem(i);
        const _bstr_t name = attribute->GetnodeName();
        if (name == _bstr_t(L"Name"))
            continue;
        if (const IXMLDOMNodePtr mine = AttributeOf(user, name))
            attribute->Puttext(mine->Gettext());
    }
}

// Gives every option below shipped the Value of the user's option at the same place: the
// same tags and Names down from the root, the n-th of equal siblings matching the n-th.
// The children of an element with a Value are its choice entries, which belong to the
// shipped copy like every attribute of an option other than its Value.
void CarryUserValues(const IXMLDOMNodePtr& shipped, const IXMLDOMNodePtr& user, bool entries)
{
    const auto userChildren = ChildElementsByKey(user);
    std::map<std::wstring, size_t> seen;
    const IXMLDOMNodeListPtr list = shipped->GetchildNodes();
    const long count = list->Getlength();
    for (long i = 0; i < count; ++i)
    {
        const IXMLDOMNodePtr child = list->Getitem(i);
        if (child->GetnodeType() != NODE_ELEMENT)
            continue;
        const std::wstring key = SiblingKey(child);
        // Counts the shipped siblings with this key, also those without a partner. With three
        // equal shipped siblings and two of the user's, the third gets index 2, which is past the
        // user's list, and keeps its shipped content.
        const size_t index = seen[key]++;
        const auto match = userChildren.find(key);
        if (match == userChildren.end() || index >= match->second.size())
            continue;
        const IXMLDOMNodePtr& mine = match->second[index];
        const IXMLDOMNodePtr value = AttributeOf(child, L"Value");
        if (value && !entries)
        {
            // An option whose user copy lacks a Value keeps the shipped default.
            if (const IXMLDOMNodePtr userValue = AttributeOf(mine, L"Value"))
                value->Puttext(userValue->Gettext());
        }
        else if (!entries)
            CarryUserAttributes(child, mine);
        // Below an element with a Value, entries stays true for the whole subtree. The Values of
        // choice entries, which GetChildName and LookupEntryValue match against, therefore stay
        // the shipped ones.
        CarryUserValues(child, mine, entries || value);
    }
}

// Parses into a document of its own, so the options already held are not disturbed by the test.
bool ParsesAsXml(const CString& path)
{
    IXMLDOMDocumentPtr document;
    return SUCCEEDED(CreateDOMDocument(&document)) &&
           document->load(_variant_t(path.GetString())) != VARIANT_FALSE;
}

// The integer of a language-list number; an empty text is 0.
int LanguageNumber(const _bstr_t& text)
{
    // The conversion below throws _com_error for a text that is no number, and an empty text would
    // count as one, so it is answered first.
    if (text.length() == 0)
        return 0;
    return static_cast<int>(_variant_t(text));
}
} // namespace

// Creates both documents and, with load, brings the user's copy up to date before reading it.
// Without load they stay empty until something such as CopyFrom fills them. Errors leave as a
// CLWUException: 1 when a document cannot be created or something unexpected is thrown, 4 when an
// options file is missing or cannot be written, and 2 or 3 from Load.
CProgramOptions::CProgramOptions(bool load)
{
    try
    {
        if (FAILED(CreateDOMDocument(&m_document)) || FAILED(CreateDOMDocument(&m_loadedDocument)))
            throw CLWUException(1);
        if (load)
        {
            RefreshUserCopy(false);
            try
            {
                Load();
            }
            catch (const CLWUException& e)
            {
                // Only code 3, a file that does not parse, can be cured by putting another file in
                // its place; other errors go on to the caller.
                if (e.GetErrorCode() != 3)
                    throw;
                // A damaged copy would end every start until removed by hand: it is kept
                // aside, and the shipped copy serves.
                const CString kept = ReplaceDamagedUserCopy();
                // An empty name means that no replacement was made, so a second Load would meet
                // the same file and the first error is passed on.
                if (kept.IsEmpty())
                    throw;
                Load();
                m_loadWarning = snap::FormatWin(L"The options file could not be read, so the default options "
                                                L"are used. The unreadable file was kept as %s.",
                                                kept.GetString())
                                    .c_str();
            }
        }
    }
    catch (const CLWUException&)
    {
        // Rethrown as it is, so that the handler below does not turn its code into 1.
        throw;
    }
    catch (...)
    {
        throw CLWUException(1);
    }
}

CProgramOptions::~CProgramOptions() = default;

// Makes sure there is a user's copy (path 0) to load, made from the shipped file (path 1). The
// shipped file must exist even when the user's copy does, else error 4 is thrown. With force the
// user's copy is overwritten whole, settings included; otherwise a missing copy is created and one
// older than the shipped file is merged by UpdateUserCopy. A merge that returns false is only
// logged, and Load then reads the file as it was.
void CProgramOptions::RefreshUserCopy(bool force)
{
    const CString dataPath = GetOptionsFilePath(0);
    const CString programPath = GetOptionsFilePath(1);
    if (!FileExists(programPath))
        throw CLWUException(4);
    if (force || !FileExists(dataPath))
    {
        if (dataPath.IsEmpty() || !CopyFileW(programPath, dataPath, FALSE))
            throw CLWUException(4);
    }
    else if (CompareFileTimes(programPath, dataPath) > 0 && !UpdateUserCopy())
        OutputDebugStringW(
            snap::FormatWin(L"Options file %s not updated from %s: one of them does not parse\n",
                            dataPath.GetString(), programPath.GetString())
                .c_str());
}

// Carries the user's settings into the shipped document and writes that over the user's file, so
// new options and choice entries arrive while the user's Values stay. Returns false, with the
// user's file untouched, when one of the files cannot be read as XML; throws 4 when the shipped
// file is missing or the result cannot be written. Saving also renews the file's time, which is
// what RefreshUserCopy compares to decide whether a merge is due.
bool CProgramOptions::UpdateUserCopy()
{
    const CString dataPath = GetOptionsFilePath(0);
    const CString programPath = GetOptionsFilePath(1);
    if (dataPath.IsEmpty() || !FileExists(programPath))
        throw CLWUException(4);
    // Without a file of the user's there is nothing to keep.
    if (!snap::IsRegularFile(dataPath.str()))
    {
        if (!CopyFileW(programPath, dataPath, FALSE))
            throw CLWUException(4);
        return true;
    }
    IXMLDOMDocumentPtr shipped, user;
    try
    {
        if (FAILED(CreateDOMDocument(&shipped)) || FAILED(CreateDOMDocument(&user)))
            throw CLWUException(1);
        if (shipped->load(_variant_t(programPath.GetString())) == VARIANT_FALSE ||
            user->load(_variant_t(dataPath.GetString())) == VARIANT_FALSE)
            return false;
        const IXMLDOMNodePtr shippedRoot = shipped->GetdocumentElement();
        const IXMLDOMNodePtr userRoot = user->GetdocumentElement();
        // With different root tags no place in one file has a counterpart in the other, so nothing
        // is carried over and the shipped document is saved as it stands.
        if (shippedRoot && userRoot && shippedRoot->GetnodeName() == userRoot->GetnodeName())
            CarryUserValues(shippedRoot, userRoot, false);
    }
    catch (const _com_error&)
    {
        return false;
    }
    // The write has its own try because its failure may have touched the user's file and is thrown
    // as error 4, whereas a failure while reading or merging returned false before anything was
    // written.
    try
    {
        shipped->save(_variant_t(dataPath.GetString()));
    }
    catch (const _com_error&)
    {
        throw CLWUException(4);
    }
    return true;
}

// Returns the name under which the unreadable file was kept, which the constructor puts into its
// warning, or an empty text when no replacement took place. The shipped file is parsed before the
// user's file is moved, so a broken shipped file never takes its place.
CString CProgramOptions::ReplaceDamagedUserCopy()
{
    const CString dataPath = GetOptionsFilePath(0);
    const CString programPath = GetOptionsFilePath(1);
    // Only a file is set aside, and only for a shipped copy that can take its place.
    if (dataPath.IsEmpty() || !snap::IsRegularFile(dataPath.str()) || !ParsesAsXml(programPath))
        return CString();
    const CString kept = SetFileAside(dataPath);
    if (kept.IsEmpty())
        return CString();
    if (!CopyFileW(programPath, dataPath, FALSE))
    {
        // The user's file is moved back to its old name, so that a failed copy does not count as a
        // replacement.
        MoveFileW(kept, dataPath);
        return CString();
    }
    return kept;
}

// Fills m_document from the user's copy and gives m_loadedDocument the same content for Save to
// compare with. Throws 2 when a call on the documents fails, and 3, with the source text reported
// by the parser, when the file does not load.
void CProgramOptions::Load()
{
    CString source;
    try
    {
        // Loading has to be synchronous: load then returns after parsing, and its result and the
        // parse error can be used at once. Without validation the file only has to be well formed.
        m_document->Putasync(VARIANT_FALSE);
        m_document->PutvalidateOnParse(VARIANT_FALSE);
        m_loadedDocument->Putasync(VARIANT_FALSE);
        m_loadedDocument->PutvalidateOnParse(VARIANT_FALSE);
        const bool loaded = m_document->load(_variant_t(GetOptionsFilePath(0).GetString())) != VARIANT_FALSE;
        // A copy of what was read, not a second read of the file; its result does not matter.
        m_loadedDocument->load(m_document);
        if (loaded)
            return;
        source = ToCString(m_document->GetparseError()->GetsrcText());
    }
    catch (const _com_error&)
    {
        throw CLWUException(2);
    }
    throw CLWUException(3,
                        CString(snap::FormatWin(L"Invalid format of options file: %s", source.GetString())));
}

// Writes only when the XML text differs from the state last read or saved. True also covers the
// cases where nothing had changed or saving is switched off. A failed write returns false and
// leaves m_loadedDocument as it was, so the next call tries again.
bool CProgramOptions::Save()
{
    if (!m_saveEnabled || !m_document || !m_loadedDocument)
        return true;
    CString path;
    try
    {
        if (m_document->Getxml() == m_loadedDocument->Getxml())
            return true;
        path = GetOptionsFilePath(0);
        m_document->save(_variant_t(path.GetString()));
        // What is on disk now is the state to compare with: a value changed back after this save
        // differs from the file and must be written by the next one.
        m_loadedDocument->load(m_document);
        return true;
    }
    catch (const _com_error& e)
    {
        OutputDebugStringW(snap::FormatWin(L"Unable to save options file %s: %s %s\n", path.GetString(),
                                           e.ErrorMessage(), e.Description().c_str())
                               .c_str());
        return false;
    }
}

// Takes over both documents, so changes not yet saved in other still count as unsaved here. After
// false, m_document may already hold the other's content, while m_saveEnabled is still the old
// one.
bool CProgramOptions::CopyFrom(const CProgramOptions& other)
{
    try
    {
        if (m_document->load(other.m_document) == VARIANT_FALSE ||
            m_loadedDocument->load(other.m_loadedDocument) == VARIANT_FALSE)
            return false;
        m_saveEnabled = other.m_saveEnabled;
        return true;
    }
    catch (const _com_error&)
    {
        return false;
    }
}

// Searches depth first for an element with the given Name and returns its Value. What lies below a
// child is tried before the child itself, so a deeper match wins over its ancestor. A search
// without a match gives an empty text, not an empty variant. With asEntryName the Value found is
// turned into the Name of its choice entry.
_variant_t CProgramOptions::GetChildValue(const IXMLDOMNodePtr& parent, LPCWSTR name, bool asEntryName)
{
    _variant_t result(L"");
    try
    {
        const IXMLDOMNodeListPtr children = parent->GetchildNodes();
        const long count = children->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNodePtr child = children->Getitem(i);
            _variant_t below = GetChildValue(child, name, asEntryName);
            // An empty result can mean a miss or an option whose Value is empty; in both cases the
            // search goes on.
            if (IsNonEmptyText(below))
                return below;
            const IXMLDOMNamedNodeMapPtr attributes = child->Getattributes();
            if (!attributes || attributes->Getlength() == 0)
                continue;
            const IXMLDOMNodePtr nameAttribute = attributes->getNamedItem(L"Name");
            // An element with attributes but no Name ends the scan of this level, while a node
            // without attributes is passed over once its children have been searched.
            if (!nameAttribute)
                break;
            if (SameText(nameAttribute->Gettext(), name))
            {
                const IXMLDOMNodePtr value = attributes->getNamedItem(L"Value");
                if (!value)
                    break;
                result = _variant_t(value->Gettext());
                if (asEntryName)
                    result = GetChildName(result, child);
                return result;
            }
        }
    }
    catch (const _com_error&)
    {
    }
    return result;
}

// Translates a stored value into the Name of the choice entry that has it: with entries "0" named
// "Off" and "1" named "On", the value "1" gives "On". Without a match the value comes back
// unchanged. The scan stops at the first child without attributes or without a Value, so choice
// entries have to come first.
_variant_t CProgramOptions::GetChildName(const _variant_t& value, const IXMLDOMNodePtr& parent)
{
    _variant_t result(value);
    try
    {
        const _bstr_t wanted(value);
        const IXMLDOMNodeListPtr children = parent->GetchildNodes();
        const long count = children->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNamedNodeMapPtr attributes = children->Getitem(i)->Getattributes();
            if (!attributes || attributes->Getlength() == 0)
                break;
            const IXMLDOMNodePtr entryValue = attributes->getNamedItem(L"Value");
            if (!entryValue)
                break;
            if (entryValue->Gettext() == wanted)
            {
                if (const IXMLDOMNodePtr entryName = attributes->getNamedItem(L"Name"))
                    result = _variant_t(entryName->Gettext());
                break;
            }
        }
    }
    catch (const _com_error&)
    {
    }
    return result;
}

// A missing node or attribute, or a path that cannot be evaluated, gives a VT_EMPTY variant, which
// a caller can tell from an attribute whose text is empty.
_variant_t CProgramOptions::GetAttribute(LPCWSTR path, LPCWSTR attribute)
{
    _variant_t result;
    try
    {
        const IXMLDOMNodePtr node = m_document->selectSingleNode(path);
        if (!node)
            return result;
        if (const IXMLDOMNodePtr value = AttributeOf(node, attribute))
            result = _variant_t(value->Gettext());
    }
    catch (const _com_error&)
    {
    }
    return result;
}

// Finds an option by its Name alone, however deep it is nested in the section. Unlike GetValue, it
// answers a miss with an empty text instead of a VT_EMPTY variant.
_variant_t CProgramOptions::GetProgramOption(LPCWSTR name, bool asEntryName)
{
    _variant_t result(L"");
    try
    {
        const IXMLDOMNodeListPtr sections = m_document->getElementsByTagName(L"ProgramOptions");
        // The section must be unique; with none or several the answer is the empty text.
        if (sections->Getlength() != 1)
            return result;
        result = GetChildValue(sections->Getitem(0), name, asEntryName);
    }
    catch (const _com_error&)
    {
    }
    return result;
}

_variant_t CProgramOptions::GetValue(LPCWSTR path, bool asEntryName)
{
    _variant_t result;
    try
    {
        const IXMLDOMNodePtr node = m_document->selectSingleNode(path);
        if (!node)
            return result;
        const IXMLDOMNodePtr value = AttributeOf(node, L"Value");
        if (!value)
            return result;
        result = _variant_t(value->Gettext());
        // The node's own children are the choice entries here, so the path has to name the option
        // itself and not one of its entries.
        if (asEntryName)
            result = GetChildName(result, node);
    }
    catch (const _com_error&)
    {
    }
    return result;
}

// Collects Name and Value of the nodes the path selects, skipping nodes that lack either, and
// converts each Value as its Type says. An unknown or missing Type leaves the text as it is. A
// conversion that fails ends the reading, and the items collected before it are returned.
TypedItemMap CProgramOptions::ReadTypedItems(LPCWSTR path)
{
    TypedItemMap items;
    try
    {
        const IXMLDOMNodeListPtr nodes = m_document->selectNodes(path);
        const long count = nodes->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNamedNodeMapPtr attributes = nodes->Getitem(i)->Getattributes();
            if (!attributes)
                continue;
            const IXMLDOMNodePtr name = attributes->getNamedItem(L"Name");
            const IXMLDOMNodePtr value = attributes->getNamedItem(L"Value");
            if (!name || !value)
                continue;
            const IXMLDOMNodePtr typeAttribute = attributes->getNamedItem(L"Type");
            const _bstr_t type = typeAttribute ? typeAttribute->Gettext() : _bstr_t();
            const _bstr_t text = value->Gettext();
            _variant_t typed(text);
            // A float goes through LeadingNumber instead of ChangeType, so that "1.5" is read the
            // same in every locale and trailing text does not make it fail.
            if (type == L"int")
                typed.ChangeType(VT_I4);
            else if (type == L"float")
                typed = _variant_t(LeadingNumber(text.view()));
            else if (type == L"date")
                typed.ChangeType(VT_DATE);
            else if (type == L"boolean")
                typed.ChangeType(VT_BOOL);
            items.emplace(ToCString(name->Gettext()), std::move(typed));
        }
    }
    catch (const _com_error&)
    {
    }
    return items;
}

// Gives one row for each child of the first node the path selects, with the child's attribute
// names and texts. A child without an attribute map ends the list, while one with an empty map
// adds an empty row. On an error the rows read so far are returned.
std::vector<OptionEntryMap> CProgramOptions::ReadChildValues(LPCWSTR path)
{
    std::vector<OptionEntryMap> rows;
    try
    {
        const IXMLDOMNodePtr node = m_document->selectSingleNode(path);
        if (!node)
            return rows;
        const IXMLDOMNodeListPtr children = node->GetchildNodes();
        const long count = children->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNamedNodeMapPtr attributes = children->Getitem(i)->Getattributes();
            if (!attributes)
                break;
            OptionEntryMap row;
            const long n = attributes->Getlength();
            for (long k = 0; k < n; ++k)
            {
                const IXMLDOMNodePtr attribute = attributes->Getitem(k);
                row.emplace(ToCString(attribute->GetnodeName()), ToCString(attribute->Gettext()));
            }
            rows.push_back(std::move(row));
        }
    }
    catch (const _com_error&)
    {
    }
    return rows;
}

// The node belongs to m_document, so a change made through it is part of what the next Save
// compares and writes.
IXMLDOMNodePtr CProgramOptions::GetRootNode()
{
    try
    {
        return m_document->getElementsByTagName(L"ToolOptions")->Getitem(0);
    }
    catch (const _com_error&)
    {
        return nullptr;
    }
}

void CProgramOptions::SetValue(LPCWSTR path, const _variant_t& value)
{
    SetAttribute(path, L"Value", value);
}

// Changes an attribute that is already there and creates none. A missing node or attribute, or a
// value that cannot become text, leaves the document as it was, and the caller is not told. The
// change stays in memory until Save.
void CProgramOptions::SetAttribute(LPCWSTR path, LPCWSTR attribute, const _variant_t& value)
{
    try
    {
        const _bstr_t text(value);
        const IXMLDOMNodePtr node = m_document->selectSingleNode(path);
        if (!node)
            return;
        if (const IXMLDOMNodePtr target = AttributeOf(node, attribute))
            target->Puttext(text);
    }
    catch (const _com_error&)
    {
    }
}

// True means that a Value was set in the document in memory; writing it to disk is left to Save.
bool CProgramOptions::SetProgramOption(LPCWSTR name, LPCWSTR text, bool textIsEntryName)
{
    try
    {
        const IXMLDOMNodeListPtr sections = m_document->getElementsByTagName(L"ProgramOptions");
        if (sections->Getlength() != 1)
            return false;
        return SetChildValue(sections->Getitem(0), name, text, textIsEntryName) == 0;
    }
    catch (const _com_error&)
    {
        return false;
    }
}

// Searches in the order of GetChildValue, below each child first and then the child itself.
// Returns 0 once a Value has been set, which ends the search on all levels, and 1 otherwise.
int CProgramOptions::SetChildValue(const IXMLDOMNodePtr& parent, LPCWSTR name, LPCWSTR text,
                                   bool textIsEntryName)
{
    try
    {
        const IXMLDOMNodeListPtr children = parent->GetchildNodes();
        const long count = children->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNodePtr child = children->Getitem(i);
            if (SetChildValue(child, name, text, textIsEntryName) == 0)
                return 0;
            const IXMLDOMNamedNodeMapPtr attributes = child->Getattributes();
            if (!attributes || attributes->Getlength() == 0)
                continue;
            const IXMLDOMNodePtr nameAttribute = attributes->getNamedItem(L"Name");
            // This gives up the current level only; the level above goes on with the parent itself
            // and then with its later siblings.
            if (!nameAttribute)
                return 1;
            if (SameText(nameAttribute->Gettext(), name))
            {
                // A text that names no choice entry is stored as given, because LookupEntryValue
                // returns it unchanged.
                const CString stored = textIsEntryName ? LookupEntryValue(child, text) : CString(text);
                const IXMLDOMNodePtr value = attributes->getNamedItem(L"Value");
                if (!value)
                    return 1;
                value->Puttext(_bstr_t(stored.str()));
                return 0;
            }
        }
    }
    catch (const _com_error&)
    {
    }
    return 1;
}

// The reverse of GetChildName: "On" gives "1" when an entry has that Name and Value. The loop runs
// on after a match, so among entries with equal Names the last one counts, and it stops at a child
// without a Name.
CString CProgramOptions::LookupEntryValue(const IXMLDOMNodePtr& parent, LPCWSTR entryName)
{
    CString result(entryName);
    try
    {
        const IXMLDOMNodeListPtr children = parent->GetchildNodes();
        const long count = children->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNodePtr child = children->Getitem(i);
            const IXMLDOMNodePtr name = AttributeOf(child, L"Name");
            if (!name)
                break;
            if (SameText(name->Gettext(), entryName))
            {
                const IXMLDOMNodePtr value = AttributeOf(child, L"Value");
                if (!value)
                    break;
                result = ToCString(value->Gettext());
            }
        }
    }
    catch (const _com_error&)
    {
    }
    return result;
}

// Finds the language file in two steps: the option named Language is read as an entry name, and
// the entry of the Languages list with that Name supplies its LanguageXML text. With
// resetToDefault the list's DefValue is first copied into its Value, in memory only. The result is
// empty when there is not exactly one list, no entry matches or the entry has no LanguageXML.
CString CProgramOptions::GetLanguageXml(bool resetToDefault)
{
    try
    {
        if (resetToDefault)
        {
            if (const IXMLDOMNodePtr list =
                    m_document->selectSingleNode(L"//ToolOptions/ProgramOptions/Languages"))
            {
                const IXMLDOMNodePtr value = AttributeOf(list, L"Value");
                const IXMLDOMNodePtr defaultValue = AttributeOf(list, L"DefValue");
                if (value && defaultValue)
                    value->Puttext(defaultValue->Gettext());
            }
        }
        const _bstr_t name(GetProgramOption(L"Language", true));
        const IXMLDOMNodeListPtr lists = m_document->getElementsByTagName(L"Languages");
        if (lists->Getlength() != 1)
            return CString();
        const IXMLDOMNodeListPtr entries = lists->Getitem(0)->GetchildNodes();
        const long count = entries->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNodePtr entry = entries->Getitem(i);
            const IXMLDOMNodePtr entryName = AttributeOf(entry, L"Name");
            if (entryName && entryName->Gettext() == name)
            {
                const IXMLDOMNodePtr file = AttributeOf(entry, L"LanguageXML");
                return file ? ToCString(file->Gettext()) : CString();
            }
        }
    }
    catch (const _com_error&)
    {
    }
    return CString();
}

// Selects the entry for the language id, or else the first one with the same primary language. The
// low 10 bits of a LANGID are the primary language and the bits above them the sub-language:
// 0x0C07 gives primary 7 and sub 3. True means an exact match; false is also returned when a
// fallback was selected and saved.
bool CProgramOptions::SetLanguage(LANGID language)
{
    const int sub = language >> 10;
    const std::wstring primary = std::to_wstring(language & 0x3FF);
    try
    {
        const IXMLDOMNodeListPtr lists = m_document->getElementsByTagName(L"Languages");
        if (lists->Getlength() != 1)
            return false;
        const IXMLDOMNodePtr list = lists->Getitem(0);
        IXMLDOMNodePtr chosen, fallback;
        const IXMLDOMNodeListPtr entries = list->GetchildNodes();
        const long count = entries->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNodePtr entry = entries->Getitem(i);
            if (entry->GetnodeType() != NODE_ELEMENT || entry->GetnodeName() != L"Language")
                continue;
            const IXMLDOMNodePtr entryPrimary = AttributeOf(entry, L"PrimaryLangID");
            // The primary language is compared as text with the decimal number, so "7" matches and
            // "07" does not, whereas the sub-language below is compared as a number.
            if (!entryPrimary || !SameText(entryPrimary->Gettext(), primary.c_str()))
                continue;
            const IXMLDOMNodePtr entrySub = AttributeOf(entry, L"SubLangID");
            bool subMatches = false;
            try
            {
                subMatches = entrySub && LanguageNumber(entrySub->Gettext()) == sub;
            }
            catch (const _com_error&)
            {
                // A sub-language that is no number matches none; the entry may still serve
                // as the fallback.
            }
            if (subMatches)
            {
                chosen = entry;
                break;
            }
            // The first entry with the right primary language is remembered and the loop goes on,
            // since the exact sub-language may come later in the list.
            if (!fallback)
                fallback = entry;
        }
        const bool exact = static_cast<bool>(chosen);
        if (!chosen)
            chosen = fallback;
        if (chosen)
        {
            const IXMLDOMNodePtr value = AttributeOf(chosen, L"Value");
            const IXMLDOMNodePtr current = AttributeOf(list, L"Value");
            if (value && current)
                current->Puttext(value->Gettext());
            // Unlike the other setters, this one writes the change to disk itself. A failed write
            // does not alter the result.
            Save();
        }
        return exact;
    }
    catch (const _com_error&)
    {
        return false;
    }
}

// Maps language ids to language files. Returns false at the first entry that lacks one of the
// three attributes or has an id that is no number, and the map then still holds the entries before
// it. An empty list gives true and an empty map.
bool CProgramOptions::EnumLanguages(LanguageFileMap& languages)
{
    languages.clear();
    try
    {
        const IXMLDOMNodeListPtr entries =
            m_document->selectNodes(L"//ToolOptions/ProgramOptions/Languages/Language");
        const long count = entries->Getlength();
        for (long i = 0; i < count; ++i)
        {
            const IXMLDOMNodePtr entry = entries->Getitem(i);
            const IXMLDOMNodePtr primary = AttributeOf(entry, L"PrimaryLangID");
            const IXMLDOMNodePtr sub = AttributeOf(entry, L"SubLangID");
            const IXMLDOMNodePtr file = AttributeOf(entry, L"LanguageXML");
            if (!primary || !sub || !file)
                return false;
            // Joins what SetLanguage splits: primary 7 and sub 1 give 7 + 1024 = 1031, which is
            // 0x0407. A later entry with the same id replaces the earlier one.
            const int key = LanguageNumber(primary->Gettext()) | (LanguageNumber(sub->Gettext()) << 10);
            languages[static_cast<LANGID>(key & 0xFFFF)] = ToCString(file->Gettext());
        }
        return true;
    }
    catch (const _com_error&)
    {
        return false;
    }
}
