/*
 * Keeps two replaceable functions and asks them afresh on each use, so a control gets the options
 * object or language manager that exists at that moment. The text helpers take such a pointer as
 * an argument and accept null.
 */
#include "ui/controls/OptionBinding.h"

#include "framework/LanguageManager.h"
#include "framework/ProgramOptions.h"

namespace snap
{
namespace
{
// The function-local static is made on first use, so a call during static initialisation finds it
// ready. Until a source is set it is empty.
std::function<CProgramOptions*()>& OptionsSource()
{
    static std::function<CProgramOptions*()> source;
    return source;
}

std::function<CLanguageManager*()>& LanguageSource()
{
    static std::function<CLanguageManager*()> source;
    return source;
}
} // namespace

void SetBindingSources(std::function<CProgramOptions*()> options, std::function<CLanguageManager*()> language)
{
    OptionsSource() = std::move(options);
    LanguageSource() = std::move(language);
}

CProgramOptions* BoundOptions()
{
    const auto& source = OptionsSource();
    // An empty function would throw when called, so before SetBindingSources the answer is null.
    return source ? source() : nullptr;
}

CLanguageManager* BoundLanguage()
{
    const auto& source = LanguageSource();
    return source ? source() : nullptr;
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
