// F1 and the help event of a window show one help topic through a help controller: the one
// given, or the one of the moment that a lookup gives (for windows made before the controller).
// GTK gives F1 no help event of its own, as Windows does, so the key is taken from the window's
// key hook (F1 without modifiers; other keys go on). Nothing happens without a controller. GUI
// thread.
#pragma once

#include <functional>

class CHelpController;
class wxWindow;

namespace snap
{
void BindHelpTopic(wxWindow& window, int topic, CHelpController* help);
void BindHelpTopic(wxWindow& window, int topic, std::function<CHelpController*()> help);
} // namespace snap
