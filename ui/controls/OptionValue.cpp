#include "ui/controls/OptionValue.h"

#include "framework/LWApp.h"
#include "framework/ProgramOptions.h"

#include "platform/com/ComUtil.h"

namespace snap
{
int ReadOptionInt(const wchar_t* path, int fallback)
{
    CLWApp* app = GetLWApp();
    CProgramOptions* options = app ? app->GetOptions() : nullptr;
    if (!options)
        return fallback;
    try
    {
        const _variant_t value = options->GetValue(path, false);
        if (value.vt == VT_EMPTY)
            return fallback;
        return static_cast<int>(value);
    }
    catch (...)
    {
        return fallback;
    }
}

std::wstring ReadOptionText(const wchar_t* path)
{
    CLWApp* app = GetLWApp();
    CProgramOptions* options = app ? app->GetOptions() : nullptr;
    if (!options)
        return std::wstring();
    try
    {
        const _variant_t value = options->GetValue(path, false);
        if (value.vt == VT_EMPTY || value.vt == VT_NULL)
            return std::wstring();
        const _bstr_t text(value);
        return text.length() ? std::wstring(static_cast<const wchar_t*>(text)) : std::wstring();
    }
    catch (...)
    {
        return std::wstring();
    }
}

void WriteOptionInt(const wchar_t* path, int value)
{
    CLWApp* app = GetLWApp();
    if (CProgramOptions* options = app ? app->GetOptions() : nullptr)
        options->SetAttribute(path, L"Value", _variant_t(value));
}
} // namespace snap
