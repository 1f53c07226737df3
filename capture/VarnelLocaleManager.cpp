/*
 * Looks up the wording of a text in a chosen language, fills in its placeholders and hands back
 * plain character pointers. The manager holds one locale for each registered language, and a
 * locale loads its catalogues at its first use, through a loader that tries the manager's folders
 * before the system's places. A lookup goes from the manager, under its mutex, to the locale and
 * then to the placeholder expansion, whose result the locale keeps so that the pointer stays
 * usable. A text without a translation comes back as the very pointer passed in, which callers
 * rely on.
 */
#include "capture/VarnelLocaleManager.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/uilocale.h>

#include <cerrno>
#include <climits>
#include <cwchar>

namespace
{
// Finds catalogues in the manager's folders only ("<folder>/<lang>/LC_MESSAGES/<name>.mo",
// "<folder>/<lang>/<name>.mo", "<folder>/<name>.mo"), so two managers never see each other's
// folders; wxWidgets' own catalogue comes from the system's places.
class CatalogueLoader : public wxTranslationsLoader
{
public:
    explicit CatalogueLoader(std::vector<wxString> folders) : m_folders(std::move(folders)) {}

    // Folders count before layouts: all three places in the first folder are tried before the
    // second folder. For domain "lwde" and language "de" these are de/LC_MESSAGES/lwde.mo,
    // de/lwde.mo and lwde.mo. A file that exists but cannot be loaded does not end the search.
    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override
    {
        for (const wxString& folder : m_folders)
        {
            for (const wxString& candidate :
                 {folder + "/" + lang + "/LC_MESSAGES/" + domain + ".mo",
                  folder + "/" + lang + "/" + domain + ".mo", folder + "/" + domain + ".mo"})
            {
                if (wxFileName::FileExists(candidate))
                {
                    wxLogNull quiet;
                    if (wxMsgCatalog* catalogue = wxMsgCatalog::CreateFromFile(candidate, domain))
                        return catalogue;
                }
            }
        }
        wxLogNull quiet;
        return m_system.LoadCatalog(domain, lang);
    }

    wxArrayString GetAvailableTranslations(const wxString& domain) const override
    {
        return m_system.GetAvailableTranslations(domain);
    }

private:
    std::vector<wxString> m_folders;
    wxFileTranslationsLoader m_system;
};

// The way a standard text-to-integer conversion reads a number: blanks, a sign, digits.
long ReadNumber(const std::wstring& name)
{
    // The conversion sets errno only on failure, so an old ERANGE would otherwise turn a good
    // number into 0. Names without leading digits give 0 as well, and "2x" gives 2; callers
    // therefore have to treat 0 as no number.
    errno = 0;
    const long n = std::wcstol(name.c_str(), nullptr, 10);
    return errno == ERANGE ? 0 : n;
}

const wchar_t* const kInvalidParameter = L"$$InvalidParameter$$";
} // namespace

CVarnelLocale::CVarnelLocale(int language, std::vector<wxString> folders)
    : m_language(language), m_folders(std::move(folders))
{
}

CVarnelLocale::~CVarnelLocale() = default;

void CVarnelLocale::Initialise()
{
    // m_busy turns away a nested call while the catalogues load. Until m_translations is set at
    // the end, GetString gives back the source text.
    if (m_initialised || m_busy)
        return;
    m_busy = true;
    auto translations = std::make_unique<wxTranslations>();
    // The wxTranslations object takes ownership of the loader. Loader and language must both be
    // set before the first catalogue is added, since adding one uses them.
    translations->SetLoader(new CatalogueLoader(m_folders));
    const wxString canonical = wxUILocale::GetLanguageCanonicalName(m_language);
    translations->SetLanguage(canonical);
    {
        wxLogNull quiet; // a missing catalogue is no message
        translations->AddStdCatalog();
        if (!canonical.empty())
        {
            const wxString base = canonical.BeforeFirst('_');
            // wxWidgets searches the catalogue added last first, so for "de_DE" a text in "lwde"
            // wins over "de", and that over "de_DE". A canonical name without an underscore is its
            // own base.
            for (const wxString& name : {canonical, base, "lw" + base})
                translations->AddCatalog(name, wxLANGUAGE_DEFAULT);
        }
    }
    m_translations = std::move(translations);
    m_initialised = true;
    m_busy = false;
}

const wchar_t* CVarnelLocale::GetString(const wchar_t* text) const
{
    // Stored texts come before the catalogues, so a text whose placeholders were filled in once is
    // found in its finished form.
    if (const auto stored = m_stored.find(text); stored != m_stored.end())
        return stored->second.c_str();
    if (m_translations)
    {
        if (const wxString* translated = m_translations->GetTranslatedString(text))
            return translated->wc_str();
    }
    return text;
}

const wchar_t* CVarnelLocale::StoreTranslation(const wchar_t* text, const std::wstring& finalText)
{
    // An entry that already exists is kept and its text returned, so pointers given out earlier
    // stay valid. Entries must not be changed or removed while callers may hold such pointers.
    return m_stored.emplace(text, finalText).first->second.c_str();
}

const wchar_t* CVarnelServerLocale::GetString(const wchar_t* text) const
{
    // The manager is asked for at each call instead of being kept, so the source may give none at
    // first and one later.
    CVarnelLocaleManager* manager = m_manager ? m_manager() : nullptr;
    if (!manager)
        return text;
    int language = manager->GetCurrentLanguage();
    if (language == wxLANGUAGE_UNKNOWN)
        language = manager->GetDefaultLanguage();
    return manager->Lookup(language, text, -1);
}

CVarnelLocaleManager::CVarnelLocaleManager(const wxString& catalogueName,
                                           std::vector<wxString> catalogueFolders)
    : m_catalogueName(catalogueName)
{
    // The catalogue name becomes a subfolder: folder "lang" and name "app" make the loader search
    // below "lang/app".
    for (const wxString& folder : catalogueFolders)
        m_folders.push_back(folder + "/" + catalogueName);
}

CVarnelLocaleManager::~CVarnelLocaleManager() = default;

int CVarnelLocaleManager::GetDefaultLanguage() const
{
    return wxLANGUAGE_ENGLISH;
}

int CVarnelLocaleManager::GetSystemLanguage() const
{
    return wxUILocale::GetSystemLanguage();
}

int CVarnelLocaleManager::GetLanguageId(const wxString& name) const
{
    const wxLanguageInfo* info = wxUILocale::FindLanguageInfo(name);
    return info ? info->Language : wxLANGUAGE_UNKNOWN;
}

std::wstring CVarnelLocaleManager::GetLanguageName(int language) const
{
    const wxLanguageInfo* info = wxUILocale::GetLanguageInfo(language);
    return info ? info->Description.ToStdWstring() : std::wstring();
}

CVarnelLocale* CVarnelLocaleManager::GetLocale(int language)
{
    std::lock_guard lock(m_mutex);
    return GetLocaleLocked(language);
}

// The caller must hold m_mutex, which also keeps two threads from initialising the same locale.
// The pointer returned remains owned by m_locales.
CVarnelLocale* CVarnelLocaleManager::GetLocaleLocked(int language)
{
    const auto found = m_locales.find(language);
    if (found == m_locales.end())
        return nullptr;
    found->second->Initialise();
    return found->second.get();
}

int CVarnelLocaleManager::MostSimilarLocked(int language)
{
    const wxLanguageInfo* wanted = wxUILocale::GetLanguageInfo(language);
    if (!wanted)
        return wxLANGUAGE_UNKNOWN;
    const wxString base = wanted->CanonicalName.BeforeFirst('_');
    for (const auto& [registered, locale] : m_locales)
    {
        const wxLanguageInfo* info = wxUILocale::GetLanguageInfo(registered);
        // Sharing the part before the underscore is enough: "de_AT" is served by a registered
        // "de_DE". The first match in the map's order is taken.
        if (info &&
            (info->CanonicalName == wanted->CanonicalName || info->CanonicalName.BeforeFirst('_') == base))
            return registered;
    }
    return wxLANGUAGE_UNKNOWN;
}

int CVarnelLocaleManager::ResolveLanguage(int language)
{
    // One lock spans the whole choice, so the languages cannot change between finding a similar
    // one and loading it. With only German registered, a request for Brazilian Portuguese on a
    // Swiss German system fails for Portuguese and then finds German through the system language.
    std::lock_guard lock(m_mutex);
    if (GetLocaleLocked(language))
        return language;
    for (const int wanted : {language, GetSystemLanguage(), GetDefaultLanguage()})
    {
        const int similar = MostSimilarLocked(wanted);
        if (similar != wxLANGUAGE_UNKNOWN && GetLocaleLocked(similar))
            return similar;
    }
    return wxLANGUAGE_UNKNOWN;
}

const wchar_t* CVarnelLocaleManager::Translate(const wchar_t* text, int count)
{
    return Lookup(GetCurrentLanguage(), text, count);
}

// The count is ignored, so no plural form is chosen. Without a locale for the language the text
// itself is returned, not a copy, because TranslateFormatted compares the pointers.
const wchar_t* CVarnelLocaleManager::Lookup(int language, const wchar_t* text, int)
{
    if (!text)
        return text;
    std::lock_guard lock(m_mutex);
    CVarnelLocale* locale = GetLocaleLocked(language);
    if (!locale)
        return text;
    const wchar_t* found = locale->GetString(text);
    const std::wstring expanded = ExpandPlaceholders(found,
                                                     [this](const std::wstring& name, std::wstring& value)
                                                     {
                                                         const auto placeholder = m_placeholders.find(name);
                                                         if (placeholder == m_placeholders.end())
                                                             return false;
                                                         value = placeholder->second;
                                                         return true;
                                                     });
    // Nothing is stored when the expansion changed nothing or came out empty; the unexpanded
    // wording is then used.
    if (expanded.empty() || expanded == found)
        return found;
    // The expansion is a local string, so the locale has to keep a copy for the returned pointer
    // to outlive this call.
    return locale->StoreTranslation(text, expanded);
}

bool CVarnelLocaleManager::TranslateFormatted(wxString& result, int language, const wchar_t* text,
                                              const std::vector<const wchar_t*>& arguments)
{
    const wchar_t* translated = Lookup(language, text, -1);
    result = translated ? translated : L"";
    // Named placeholders were already handled in Lookup; this pass fills in the numbered ones. Its
    // outcome goes only into result and is never stored, as the arguments differ from call to
    // call.
    if (!arguments.empty())
    {
        const std::wstring expanded =
            ExpandPlaceholders(result.ToStdWstring(),
                               [&arguments](const std::wstring& name, std::wstring& value)
                               {
                                   const long n = ReadNumber(name);
                                   // Numbers count from 1: with two arguments, 2 takes
                                   // arguments[1], while 0, 3 or a name that is no number puts the
                                   // invalid-parameter mark into the text.
                                   if (n < 1 || static_cast<unsigned long>(n) > arguments.size())
                                   {
                                       value = kInvalidParameter;
                                       return true;
                                   }
                                   if (!arguments[static_cast<size_t>(n - 1)])
                                       return false;
                                   value = arguments[static_cast<size_t>(n - 1)];
                                   return true;
                               });
        if (!expanded.empty())
            result = expanded;
    }
    // Compares addresses, not characters: true means that Lookup gave back something other than
    // the caller's own pointer, even if it reads the same.
    return translated != text;
}

bool CVarnelLocaleManager::AddLanguage(int language)
{
    std::lock_guard lock(m_mutex);
    // A language registered before keeps its locale, and the result is false. Catalogues are not
    // loaded here but when the locale is first fetched.
    return m_locales.emplace(language, std::make_unique<CVarnelLocale>(language, m_folders)).second;
}

void CVarnelLocaleManager::SetNamedPlaceholder(const wxString& name, const wxString& text)
{
    std::lock_guard lock(m_mutex);
    // Replaces an earlier value of the same name, but texts already expanded and stored in a
    // locale keep the old one, so placeholders belong before the first lookup.
    m_placeholders[name.ToStdWstring()] = text.ToStdWstring();
}

void CVarnelLocaleManager::CreateServerLocale(CVarnelServerLocale::ManagerSource manager)
{
    // Destroys any server locale created before, so pointers to that one must no longer be in use.
    m_serverLocale = std::make_unique<CVarnelServerLocale>(manager);
}
