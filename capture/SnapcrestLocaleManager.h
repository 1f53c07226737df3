// SnapcrestLocaleManager: the application's translation manager of the wxWidgets side, with
// English and Russian registered, {CR} as a line feed and the catalogues of the program
// folder's "lang" folder. Its current language is the user-interface language name the
// application gives it (SetUILanguageName), read from the options' language list.
//
// VarnelGetTranslation is what the toolbar, its dialogs and the output side call (also from
// worker threads). It never fails towards its caller: before start-up, after shutdown, or on
// any failure inside, the argument itself comes back. A pointer it returns is the argument
// or owned by the process-wide manager and stays valid while that manager lives.
#pragma once

#include "capture/VarnelLocaleManager.h"

#define SNAP_EXPORT __attribute__((visibility("default")))

class SnapcrestLocaleManager : public CVarnelLocaleManager
{
public:
    SnapcrestLocaleManager();

    int GetCurrentLanguage() override;
    // The description or canonical name of the user-interface language ("English").
    void SetUILanguageName(const wxString& name);

private:
    std::mutex m_nameMutex;
    wxString m_uiLanguageName;
};

// The process-wide manager; null before start-up and after shutdown. Not owned.
void SetGlobalLocaleManager(CVarnelLocaleManager* manager);
CVarnelLocaleManager* GetGlobalLocaleManager();

SNAP_EXPORT const wchar_t* VarnelGetTranslation(const wchar_t* text);
// The second text and the count are not used.
SNAP_EXPORT const wchar_t* VarnelGetTranslation(const wchar_t* text, const wchar_t* second, unsigned count);
