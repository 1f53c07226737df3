/*
 * Translates the application's texts through one process-wide manager, falling back to the text it
 * was given. The constructor sets up languages and catalogue folders; SetGlobalLocaleManager
 * publishes a manager, which VarnelGetTranslation reads anew on each call.
 */
#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"

#include <atomic>

namespace
{
std::atomic<CVarnelLocaleManager*> g_manager{nullptr};

std::vector<wxString> CatalogueFolders()
{
    std::vector<wxString> folders{wxString::FromUTF8(snap::NativePath(snap::GetProgramFolder()))};
#ifdef SNAP_BUILD_CATALOGUE_DIR
    // Run from the build tree: the catalogues compiled by the build lie beside it.
    if (folders[0] == wxString::FromUTF8(SNAP_RESOURCE_DIR))
        folders.emplace_back(SNAP_BUILD_CATALOGUE_DIR);
#endif
    return folders;
}
} // namespace

SnapcrestLocaleManager::SnapcrestLocaleManager() : CVarnelLocaleManager("lang", CatalogueFolders())
{
    AddLanguage(wxLANGUAGE_ENGLISH);
    AddLanguage(wxLANGUAGE_RUSSIAN);
    SetNamedPlaceholder("CR", "\n");
    // The getter itself is passed, not its result: this constructor does not publish the object,
    // so a call here need not find it.
    CreateServerLocale(&GetGlobalLocaleManager);
}

int SnapcrestLocaleManager::GetCurrentLanguage()
{
    // GetLanguageId runs under this lock, and std::mutex is not recursive: it must not come back
    // to this method or SetUILanguageName.
    std::lock_guard lock(m_nameMutex);
    return GetLanguageId(m_uiLanguageName);
}

void SnapcrestLocaleManager::SetUILanguageName(const wxString& name)
{
    std::lock_guard lock(m_nameMutex);
    m_uiLanguageName = name;
}

void SetGlobalLocaleManager(CVarnelLocaleManager* manager)
{
    g_manager = manager;
}

CVarnelLocaleManager* GetGlobalLocaleManager()
{
    return g_manager;
}

const wchar_t* VarnelGetTranslation(const wchar_t* text)
{
    try
    {
        // Loaded once, so that the null check and the call use the same pointer even when another
        // thread replaces it in between.
        CVarnelLocaleManager* manager = g_manager;
        if (!manager || !text)
            return text;
        const wchar_t* result = manager->Translate(text, -1);
        return result ? result : text;
    }
    catch (...)
    {
        return text;
    }
}

const wchar_t* VarnelGetTranslation(const wchar_t* text, const wchar_t*, unsigned)
{
    return VarnelGetTranslation(text);
}
