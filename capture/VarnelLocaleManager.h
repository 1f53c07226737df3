// CVarnelLocaleManager: the translation of user-interface texts on the wxWidgets side.
//
// The manager keeps one CVarnelLocale per registered wxWidgets language. A locale is made
// ready on its first use: it loads wxWidgets' own catalogue and, from the manager's catalogue
// folders, the catalogues named after the language's canonical name ("ru_RU"), its part
// before "_" ("ru") and "lw" + that part ("lwru"); a catalogue added later is searched first.
// Each locale has its own wxTranslations, so nothing here changes the process-wide
// translations or the C library's locale, and a missing system locale is no error.
//
// A looked-up text has its named placeholders ({CR} is a line feed) filled in and is stored
// in its locale once; every later lookup returns the same stored string, which stays valid,
// unchanged, while the manager lives.
//
// Threads: created, filled (AddLanguage, SetNamedPlaceholder) and destroyed on the main
// thread; Lookup, Translate, TranslateFormatted, GetLocale and ResolveLanguage may be called
// from any thread at once (one lock guards the locales and their stored texts).
#pragma once

#include <wx/intl.h>
#include <wx/string.h>
#include <wx/translation.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CVarnelLocaleManager;

class CVarnelLocale
{
public:
    CVarnelLocale(int language, std::vector<wxString> folders);
    CVarnelLocale(const CVarnelLocale&) = delete;
    CVarnelLocale& operator=(const CVarnelLocale&) = delete;
    ~CVarnelLocale();

    // The stored text of text, else the catalogues' translation, else text itself. The
    // pointer is text, or owned by this locale.
    const wchar_t* GetString(const wchar_t* text) const;
    // Stores the final text for an asked text; a text stored already keeps its first one
    // (callers may still hold it). Returns the stored text.
    const wchar_t* StoreTranslation(const wchar_t* text, const std::wstring& finalText);

    int GetLanguage() const { return m_language; }
    bool IsInitialised() const { return m_initialised; }
    // Loads the catalogues; once.
    void Initialise();

private:
    int m_language;
    std::vector<wxString> m_folders;
    bool m_initialised = false;
    bool m_busy = false;
    std::unique_ptr<wxTranslations> m_translations;
    std::map<std::wstring, std::wstring> m_stored;
};

// Answers lookups of the wxWidgets side for the process-wide manager. It is not installed
// as wxWidgets' translations.
class CVarnelServerLocale
{
public:
    // Gives the process-wide manager, or null when there is none (before start-up, after
    // shutdown). The application owns that manager; the server locale only asks for it.
    using ManagerSource = CVarnelLocaleManager* (*)();
    explicit CVarnelServerLocale(ManagerSource manager) : m_manager(manager) {}

    // The process-wide manager's lookup in its current language (an unknown one counts as
    // the default language); text itself without a manager.
    const wchar_t* GetString(const wchar_t* text) const;

private:
    ManagerSource m_manager;
};

class CVarnelLocaleManager
{
public:
    // catalogueName names the catalogue folder ("lang") of every folder given.
    CVarnelLocaleManager(const wxString& catalogueName, std::vector<wxString> catalogueFolders);
    CVarnelLocaleManager(const CVarnelLocaleManager&) = delete;
    CVarnelLocaleManager& operator=(const CVarnelLocaleManager&) = delete;
    virtual ~CVarnelLocaleManager();

    virtual int GetDefaultLanguage() const;
    virtual int GetSystemLanguage() const;
    // The best registered language with a locale for a wanted one; wxLANGUAGE_UNKNOWN when none.
    virtual int ResolveLanguage(int language);
    // The language whose canonical name or description is name; wxLANGUAGE_UNKNOWN when none.
    virtual int GetLanguageId(const wxString& name) const;
    virtual std::wstring GetLanguageName(int language) const;
    // The registered locale of a language, made ready; null when not registered.
    virtual CVarnelLocale* GetLocale(int language);
    // result becomes Lookup (language, text) with the numbered arguments {1}, {2}, ... filled
    // in: a number below 1 or above the count, or a name that is not a number, gives
    // "$$InvalidParameter$$"; a null argument leaves its placeholder. True when a
    // translation (or expansion) changed the text.
    virtual bool TranslateFormatted(wxString& result, int language, const wchar_t* text,
                                    const std::vector<const wchar_t*>& arguments);
    virtual const wchar_t* Translate(const wchar_t* text, int count);
    // The translation of text in a language with the named placeholders filled in; text
    // itself when the language is not registered. The pointer is text or owned by a locale.
    virtual const wchar_t* Lookup(int language, const wchar_t* text, int count);
    virtual int GetCurrentLanguage() = 0;

    // False when the language was registered already.
    bool AddLanguage(int language);
    void SetNamedPlaceholder(const wxString& name, const wxString& text);

    // The placeholder scan: "{{" is skipped, "{name}" is replaced by value (name) when that
    // gives a value, and the scan goes on after the inserted value. When no "}" is left,
    // every "{{" becomes "{". Empty when text holds no "{".
    template <class Value> static std::wstring ExpandPlaceholders(const std::wstring& text, Value value);

protected:
    void CreateServerLocale(CVarnelServerLocale::ManagerSource manager);

private:
    CVarnelLocale* GetLocaleLocked(int language);
    int MostSimilarLocked(int language);

    wxString m_catalogueName;
    std::vector<wxString> m_folders;
    std::unique_ptr<CVarnelServerLocale> m_serverLocale;
    std::map<int, std::unique_ptr<CVarnelLocale>> m_locales;
    std::map<std::wstring, std::wstring> m_placeholders;
    std::recursive_mutex m_mutex;
};

template <class Value>
std::wstring CVarnelLocaleManager::ExpandPlaceholders(const std::wstring& text, Value value)
{
    if (text.find(L'{') == std::wstring::npos)
        return std::wstring();
    std::wstring copy = text;
    size_t open = copy.find(L'{');
    while (open != std::wstring::npos)
    {
        if (open + 1 < copy.size() && copy[open + 1] == L'{')
        {
            open = copy.find(L'{', open + 2);
            continue;
        }
        const size_t close = copy.find(L'}', open + 1);
        if (close == std::wstring::npos)
        {
            open = copy.find(L'{', open + 1);
            continue;
        }
        std::wstring replacement;
        if (value(copy.substr(open + 1, close - open - 1), replacement))
        {
            copy.replace(open, close - open + 1, replacement);
            // Never look into what was just inserted: a value holding its own placeholder
            // would otherwise grow the text without end.
            open = copy.find(L'{', open + replacement.size());
        }
        else
            open = copy.find(L'{', open + 1);
    }
    if (copy.find(L'}') == std::wstring::npos)
    {
        for (size_t pos; (pos = copy.find(L"{{")) != std::wstring::npos;)
            copy.replace(pos, 2, L"{");
    }
    return copy;
}
