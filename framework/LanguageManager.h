// CLanguageManager: the translation of text items of the framework side.
//
// A text item (such as "ErrorSaveToFile") is looked up in the translation map of the current
// user-interface language. The map is read from two XML files in the program folder: the
// program's file (the current language entry's LanguageXML) and the framework's ("lw" + that
// name). A language file has exactly one root element LanguageOptions whose children carry
// the attributes ItemName and ItemTranslation. The first text of an item wins, so the map
// loaded first (the program's) overrides the framework's.
//
// The manager reads the product texts and the options through an ILanguageHost, which the
// application object provides; the host must outlive the manager. Without a host there is
// no language file, no product text and nothing is shown.
//
// Main thread only; no locks.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/headless/CString.h"

#include <map>

class CProgramOptions;

// What the manager needs of the application.
class ILanguageHost
{
public:
    virtual ~ILanguageHost() = default;
    // The options whose language list and current language are used; may be null.
    virtual CProgramOptions* GetOptions() = 0;
    virtual CString GetProductName() = 0;
    virtual CString GetCompanyFolderName() = 0;
    virtual CString GetVersionText() = 0;
    // The product address, plain or written as an HTML anchor.
    virtual CString GetProductURL() = 0;
    // The user's user-interface language identifier of the system.
    virtual LANGID GetUserUILanguage() = 0;
    // Shows an error message box (product name as caption, error icon, owned by the main
    // window when there is one).
    virtual void ShowError(LPCWSTR text) = 0;
};

class CLanguageManager : public CObject
{
public:
    explicit CLanguageManager(ILanguageHost* host = nullptr);
    ~CLanguageManager() override;

    // Fills the identifier-to-file map from the options' language list. True.
    virtual bool LoadLanguageList();
    // Loads one language file (prefix "" for the program's, "lw" for the framework's) into
    // the map. When the current language's file cannot be loaded, shows "Unable to load
    // translation map" once and tries the default language's file, which then stays the
    // options' current language. False when that fails too; the map is then unchanged
    // (apart from the clearing).
    virtual bool LoadTranslationMap(bool clearFirst, LPCWSTR prefix);
    // The text of an item (the item itself when the map lacks it, or with lookUp false)
    // with "{applicationname}", "{companyname}", "{version}", "{applicationurl_name}",
    // "{applicationurl_link}", "{n}" (line feed) and "{t}" (tab) filled in. Every placeholder
    // of that text is replaced once; inserted values are never expanded again.
    virtual CString Translate(LPCWSTR item, bool lookUp = true);
    // The text of an item in another language: the loaded map when the primary languages
    // agree (placeholders filled in); otherwise read from the file of the first listed
    // language with that primary language (then its "lw" file), or "english.xml" with
    // fallBackToEnglish; placeholders are not filled in on that path. Empty when there is
    // no file or no such item.
    CString TranslateForLanguage(LANGID language, LPCWSTR item, bool fallBackToEnglish);
    // Reads one item from the program folder's file fileName; true when found.
    bool LookupInFile(LPCWSTR fileName, LPCWSTR item, CString& text);

    // The current language's translation file of the options (with useDefault, the default
    // language's); when the options name no usable language, the user's interface language
    // and then English (1033) become the options' language first. Empty without options.
    CString GetLanguageXmlFile(bool useDefault);

    // The language of the loaded map; 0x400 until one is loaded.
    LANGID GetLanguage() const { return m_language; }

    // The display and link parts of a product address (see ExpandUrlName/ExpandUrlLink).
    static void SplitProductUrl(const CString& url, CString& name, CString& link);

private:
    bool AttemptLoad(const CString& path, std::map<CString, CString>& items);
    CString ExpandUrlName();
    CString ExpandUrlLink();

    ILanguageHost* m_host;
    std::map<CString, CString> m_translations;
    LANGID m_language = 0x400;
    std::map<LANGID, CString> m_languageFiles;
};
