// CLanguageManager: the translation of text items, as the application base and the
// system-information helpers call it. This is the manager's interface without its maps:
// it loads no language files yet, so every text item reads as its own name (what an item
// without a translation gives), and loading a translation map reports failure.
// Owned by the application object; GUI thread.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/win32/CString.h"

class CLanguageManager : public CObject
{
public:
    CLanguageManager() = default;

    // The list of languages of the options; true.
    virtual bool LoadLanguageList();
    // Loads one translation map (prefix "" for the program's, "lw" for the framework's).
    virtual bool LoadTranslationMap(bool clearFirst, LPCWSTR prefix);
    // The text of an item; with lookUp false the text itself.
    virtual CString Translate(LPCWSTR item, bool lookUp = true);
    // The language of the loaded map; 0x400 until one is loaded.
    LANGID GetLanguage() const { return m_language; }

private:
    LANGID m_language = 0x400;
};

// The application's manager, or nullptr when there is no application object.
CLanguageManager* GetAppLanguageManager();
// The item translated by the application's manager; the item itself without one.
CString TranslateTextItem(LPCWSTR item);
