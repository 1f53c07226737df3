// What a dialog, control or message takes from its maker to put its text items into the
// user's language: the program's language manager (CLWApp::GetTranslator), held by address,
// so it copies like a pointer and must not outlive the manager. Without a manager (what a
// maker that gives none leaves) every item shows as it stands, placeholders and all.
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
