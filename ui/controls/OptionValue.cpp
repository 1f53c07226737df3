/*
 * Reads and writes option values for callers that want plain types. The readers turn a failure
 * into the fallback or an empty text, while WriteOptionInt lets an exception through to its
 * caller.
 */
#include "ui/controls/OptionValue.h"

#include "framework/ProgramOptions.h"

#include "platform/com/ComUtil.h"

namespace snap
{
int ReadOptionInt(CProgramOptions* options, const wchar_t* path, int fallback)
{
    if (!options)
        return fallback;
    try
    {
        const _variant_t value = options->GetValue(path, false);
        // An empty variant would convert to 0 without an error and hide the fallback.
        if (value.vt == VT_EMPTY)
            return fallback;
        return static_cast<int>(value);
    }
    catch (...)
    {
        return fallback;
    }
}

std::wstring ReadOptionText(CProgramOptions* options, const wchar_t* path)
{
    if (!options)
        return std::wstring();
    try
    {
        const _variant_t value = options->GetValue(path, false);
        if (value.vt == VT_EMPTY || value.vt == VT_NULL)
            return std::wstring();
        const _bstr_t text(value);
        // An empty _bstr_t may hold a null pointer, from which no std::wstring can be made.
        return text.length() ? std::wstring(static_cast<const wchar_t*>(text)) : std::wstring();
    }
    catch (...)
    {
        return std::wstring();
    }
}

void WriteOptionInt(CProgramOptions* options, const wchar_t* path, int value)
{
    if (options)
        options->SetAttribute(path, L"Value", _variant_t(value));
}
} // namespace snap
