// What a dialog, control or message takes from its maker to put its text items into the
// user's language: the program's language manager (CLWApp::GetTranslator), held by address,
// so it is as cheap to copy as a pointer and lives as long as the manager. A translator
// given no manager, as everything is that its maker gives none, shows every item as it
// stands: what the framework shows before a language is loaded.
#pragma once

#include "platform/win32/headless/CString.h"

class CLanguageManager;

namespace snap
{
class Translator
{
public:
    Translator() = default;
    explicit Translator(CLanguageManager* manager) : m_manager(manager) {}

    // The item translated, its placeholders filled in; without a manager the item itself
    // (empty for null).
    CString operator()(LPCWSTR item) const;
    // The manager, or null.
    CLanguageManager* Manager() const { return m_manager; }

private:
    CLanguageManager* m_manager = nullptr;
};
} // namespace snap
