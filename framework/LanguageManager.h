// CLanguageManager: the translation of text items, as the application base and the
// system-information helpers call it. This is the manager without its translation maps: it
// knows the languages of the options but reads no language file yet, so every text item
// reads as its own name (what an item without a translation gives), and loading a
// translation map reports failure.
// Owned by the application object; GUI thread.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/CString.h"

#include <map>

class CLanguageManager : public CObject
{
public:
    CLanguageManager() = default;

    // The language files of the options' languages, by language identifier; true.
    virtual bool LoadLanguageList();
    // Loads one translation map (prefix "" for the program's, "lw" for the framework's).
    virtual bool LoadTranslationMap(bool clearFirst, LPCWSTR prefix);
    // The text of an item; with lookUp false the text itself.
    virtual CString Translate(LPCWSTR item, bool lookUp = true);
    // The language of the loaded map; 0x400 until one is loaded.
    LANGID GetLanguage() const { return m_language; }
    const std::map<LANGID, CString>& GetLanguageFiles() const { return m_languageFiles; }

private:
    LANGID m_language = 0x400;
    std::map<LANGID, CString> m_languageFiles;
};

// The application's manager, or nullptr when there is no application object.
CLanguageManager* GetAppLanguageManager();
// The item translated by the application's manager; the item itself without one.
CString TranslateTextItem(LPCWSTR item);
