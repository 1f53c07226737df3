/*
 * Passes items to the manager, or echoes them when there is none.
 */
#include "framework/Translator.h"

#include "framework/LanguageManager.h"

namespace snap
{
CString Translator::operator()(LPCWSTR item) const
{
    return m_manager ? m_manager->Translate(item) : CString(item ? item : L"");
}
} // namespace snap
