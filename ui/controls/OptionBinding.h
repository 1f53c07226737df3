// What the option-bound controls take from the application object: its options object and
// language manager (either may be missing: no application, or no language loaded yet), and
// the two small steps every control repeats with them. GUI thread only.
#pragma once

#include <string>

class CLanguageManager;
class CProgramOptions;

namespace snap
{
// The application's options object, or null.
CProgramOptions* BoundOptions();
// The application's language manager, or null.
CLanguageManager* BoundLanguage();
// The item translated by the manager; the item itself without a manager.
std::wstring TranslateWith(CLanguageManager* language, const std::wstring& item);
// The attribute "Value" at path as text; empty without options, node or attribute, and
// for a value without a text form.
std::wstring ReadValueText(CProgramOptions* options, const std::wstring& path);
} // namespace snap
