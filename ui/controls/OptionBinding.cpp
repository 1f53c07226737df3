#include "ui/controls/OptionBinding.h"

#include "framework/LWApp.h"
#include "framework/LanguageManager.h"
#include "framework/ProgramOptions.h"

namespace snap
{
CProgramOptions* BoundOptions()
{
    CLWApp* app = GetLWApp();
    return app ? app->GetOptions() : nullptr;
}

CLanguageManager* BoundLanguage()
{
    return GetAppLanguageManager();
}

std::wstring TranslateWith(CLanguageManager* language, const std::wstring& item)
{
    if (!language)
        return item;
    return std::wstring(static_cast<const wchar_t*>(language->Translate(item.c_str(), true)));
}

std::wstring ReadValueText(CProgramOptions* options, const std::wstring& path)
{
    if (!options || path.empty())
        return std::wstring();
    return std::wstring(
        static_cast<const wchar_t*>(OptionText(options->GetAttribute(path.c_str(), L"Value"))));
}
} // namespace snap
