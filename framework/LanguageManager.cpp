#include "LanguageManager.h"

#include "LWApp.h"
#include "ProgramOptions.h"

bool CLanguageManager::LoadLanguageList()
{
    CLWApp* app = GetLWApp();
    if (app && app->GetOptions())
        app->GetOptions()->EnumLanguages(m_languageFiles);
    return true;
}

bool CLanguageManager::LoadTranslationMap(bool, LPCWSTR)
{
    return false;
}

CString CLanguageManager::Translate(LPCWSTR item, bool)
{
    return item ? CString(item) : CString();
}

CLanguageManager* GetAppLanguageManager()
{
    CLWApp* app = GetLWApp();
    return app ? app->GetLanguageManager() : nullptr;
}

CString TranslateTextItem(LPCWSTR item)
{
    CLanguageManager* manager = GetAppLanguageManager();
    return manager ? manager->Translate(item) : CString(item ? item : L"");
}
