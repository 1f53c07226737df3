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

void WriteOptionInt(const wchar_t* path, int value)
{
    CLWApp* app = GetLWApp();
    if (CProgramOptions* options = app ? app->GetOptions() : nullptr)
        options->SetAttribute(path, L"Value", _variant_t(value));
}
} // namespace snap
