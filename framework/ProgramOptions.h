// CProgramOptions: the store of every user setting, the XML file "options.xml".
//
// Two copies of the file exist: the program folder's is the shipped default set and is only
// read or copied; the data folder's is the user's working copy (AppFolders.h). The store
// keeps the working copy as a DOM document, answers reads and writes against it, and
// writes the file only when the document differs from what was loaded. A second document
// keeps the state as loaded; only Save looks at it.
//
// Options are addressed by XPath (the first node selected counts; a write only changes an
// attribute that exists, it never makes a node or attribute), or, below the one
// ProgramOptions element, by their attribute Name. An option's value is its attribute
// Value. A choice option lists its entries as child elements with Name and Value and keeps
// the chosen entry's Value as its own.
//
// Failures: reads and writes catch every failure of the document (a missing node or
// attribute, a path that is not XPath) and give what they had found so far; a missing
// option reads as nothing and a write to it does nothing. The file operations throw
// CLWUException: 4 when there is no shipped copy or it cannot be copied, 3 (with the
// offending line's text) when the working copy does not parse, 2 when the document fails
// while loading, 1 for any other failure of the constructor.
//
// Main thread only; no locks.
#pragma once

#include "framework/LWUException.h"

#include "platform/com/ComUtil.h"
#include "platform/msxml/XmlDom.h"
#include "platform/win32/headless/CString.h"

#include <map>
#include <vector>

// All attributes of one element: name to text.
using OptionEntryMap = std::map<CString, CString>;
// Typed items by name (ReadTypedItems).
using TypedItemMap = std::map<CString, _variant_t>;
// Language identifier (primary | sub << 10) to the name of its translation file.
using LanguageFileMap = std::map<LANGID, CString>;

// The text form of an option value; empty for a value without one (VT_EMPTY, VT_NULL).
inline CString OptionText(const _variant_t& value)
{
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return CString();
    try
    {
        return CString(static_cast<const wchar_t*>(_bstr_t(value)));
    }
    catch (const _com_error&)
    {
        return CString();
    }
}

class CProgramOptions
{
public:
    // With load: provides the working copy (RefreshUserCopy without force), then loads it.
    // A working copy that does not parse is kept beside itself under a name with the time
    // ("options.damaged-20250102-130405.xml"; never deleted), the shipped copy takes its
    // place and GetLoadWarning names the kept file; when the shipped copy does not parse
    // either, nothing is moved and the CLWUException(3) passes.
    explicit CProgramOptions(bool load);
    virtual ~CProgramOptions();
    CProgramOptions(const CProgramOptions&) = delete;
    CProgramOptions& operator=(const CProgramOptions&) = delete;

    // Copies the shipped file over the working copy when forced or when there is no working
    // copy; when the shipped one is newer (its last-write time strictly later: an update),
    // UpdateUserCopy. Throws CLWUException(4) when there is no shipped copy or the copy
    // fails; an update that cannot be made (a copy that does not parse) leaves the working
    // copy as it is.
    static void RefreshUserCopy(bool force);
    // Makes the working copy the shipped copy with the user's values: every option of the
    // shipped copy that the working copy has at the same place (the same element names and
    // Names from the root; the n-th of equal siblings for the n-th) keeps the user's Value;
    // new options come with their shipped values, options the shipped copy no longer has
    // are dropped, choice entries and an option's attributes other than Value are the
    // shipped ones; an element without a Value keeps the user's text of each attribute
    // both copies have (settings kept as attributes), its Name the shipped one.
    // True when done; false, with nothing changed, when either file does not parse. Throws
    // CLWUException(4) when there is no shipped copy or the file cannot be written (the
    // working copy then stays as it was).
    static bool UpdateUserCopy();
    // Reads the working copy into both documents. Throws CLWUException(3 or 2).
    void Load();
    // Writes the working document, through the atomic replacement, when saving is enabled
    // and its XML text differs from the state as loaded. False (and a line on the debug
    // output) when the write failed; the file then keeps its previous content.
    bool Save();
    // Takes both documents and the save flag of another store; false when either document
    // could not be copied.
    virtual bool CopyFrom(const CProgramOptions& other);

    // Reads. VT_BSTR results unless said otherwise.
    // The Value below parent of the element named name (depth first: an element inside an
    // earlier sibling wins, descendants before their ancestor); the empty text when none.
    // asEntryName: the chosen entry's Name instead of the stored Value.
    virtual _variant_t GetChildValue(const MSXML2::IXMLDOMNodePtr& parent, LPCWSTR name, bool asEntryName);
    // The Name of parent's first child whose Value equals value; value itself when none.
    virtual _variant_t GetChildName(const _variant_t& value, const MSXML2::IXMLDOMNodePtr& parent);
    // The attribute of the first node the path selects; VT_EMPTY when there is none.
    virtual _variant_t GetAttribute(LPCWSTR path, LPCWSTR attribute);
    // The program option of that Name; the empty text unless there is exactly one
    // ProgramOptions element and the option is found.
    virtual _variant_t GetProgramOption(LPCWSTR name, bool asEntryName);
    // The Value of the first node the path selects; VT_EMPTY when there is none.
    virtual _variant_t GetValue(LPCWSTR path, bool asEntryName);
    // Name to value (converted by the attribute Type: "int", "float", "date", "boolean",
    // exact letter case; text otherwise) of every selected node that has Name and Value.
    // The first of two equal names counts; a value that does not convert ends the read.
    virtual TypedItemMap ReadTypedItems(LPCWSTR path);
    // One map of attributes per child of the first selected node, in document order; a
    // child that cannot have attributes (a comment) ends the list.
    std::vector<OptionEntryMap> ReadChildValues(LPCWSTR path);
    // The first element named ToolOptions, or null.
    MSXML2::IXMLDOMNodePtr GetRootNode();
    // The working document, for callers that add or remove option nodes; saved by Save.
    MSXML2::IXMLDOMDocumentPtr GetDocument() const { return m_document; }
    // What the user should be told of the construction's load (a damaged working copy set
    // aside); empty when nothing. The store shows nothing itself: the application does.
    const CString& GetLoadWarning() const { return m_loadWarning; }

    // Writes: the text form of the value becomes the attribute of the first node selected,
    // when that attribute exists.
    void SetValue(LPCWSTR path, const _variant_t& value);
    void SetAttribute(LPCWSTR path, LPCWSTR attribute, const _variant_t& value);
    // Sets the program option of that Name (with textIsEntryName the text names an entry
    // whose Value is stored). True when a value was set.
    bool SetProgramOption(LPCWSTR name, LPCWSTR text, bool textIsEntryName);
    // The write counterpart of GetChildValue: 0 when a value was set, 1 when not.
    int SetChildValue(const MSXML2::IXMLDOMNodePtr& parent, LPCWSTR name, LPCWSTR text, bool textIsEntryName);
    // The Value of parent's child whose Name is entryName (the last of several); entryName
    // itself when there is none.
    CString LookupEntryValue(const MSXML2::IXMLDOMNodePtr& parent, LPCWSTR entryName);

    // The language list "//ToolOptions/ProgramOptions/Languages".
    // The translation file of the current language (with resetToDefault, the default
    // language is made current first); empty when there is none.
    CString GetLanguageXml(bool resetToDefault);
    // Makes the entry of that language identifier current and saves. True only for an exact
    // match; an entry of the same primary language is chosen otherwise, but gives false.
    bool SetLanguage(LANGID language);
    // Every entry's identifier and file; false when an entry lacks one of its attributes
    // (the entries before it are kept).
    bool EnumLanguages(LanguageFileMap& languages);

protected:
    // Sets a working copy that does not parse aside and copies the shipped one in its place;
    // the kept file's path, or empty (nothing moved) when that cannot be done.
    static CString ReplaceDamagedUserCopy();

    bool m_saveEnabled = true;
    CString m_loadWarning;
    MSXML2::IXMLDOMDocumentPtr m_document;       // the working document
    MSXML2::IXMLDOMDocumentPtr m_loadedDocument; // the state as loaded
};
