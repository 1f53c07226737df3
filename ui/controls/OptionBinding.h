// What the option-bound controls are bound to: the options object and language manager of the
// moment, found through the sources the program states once before it makes any control
// (SetBindingSources; either may give null: no options, or no language loaded yet), and the
// two small steps every control repeats with them. A setting and not a parameter: wxWidgets
// makes the controls from the layout files by class name, through the handlers that
// wxScreenCaptureApp::OnInit registers before the program has any options, so nothing the
// program holds can reach their constructors. Only the program's main sets it (and tests);
// scripts/check-house keeps its readers inside ui/controls. GUI thread only.
#pragma once

#include <functional>
#include <string>

class CLanguageManager;
class CProgramOptions;

namespace snap
{
void SetBindingSources(std::function<CProgramOptions*()> options,
                       std::function<CLanguageManager*()> language);
// The options object of the moment, or null.
CProgramOptions* BoundOptions();
// The language manager of the moment, or null.
CLanguageManager* BoundLanguage();
// The item translated by the manager; the item itself without a manager.
std::wstring TranslateWith(CLanguageManager* language, const std::wstring& item);
// The attribute "Value" at path as text; empty without options, node or attribute, and
// for a value without a text form.
std::wstring ReadValueText(CProgramOptions* options, const std::wstring& path);
} // namespace snap
