// F1 and the help event of a window show one help topic through a help controller: the one
// given, else the application's (CCaptureToolApp::GetHelpController). GTK gives F1 no help
// event of its own, as Windows does, so the key is taken from the window's key hook (F1
// without modifiers; other keys go on). Nothing happens without a controller. GUI thread.
#pragma once

class CHelpController;
class wxWindow;

namespace snap
{
void BindHelpTopic(wxWindow& window, int topic, CHelpController* help);
void BindHelpTopic(wxWindow& window, int topic);
// The topic through the application's help controller; false when there is none or the
// page could not be opened.
bool ShowHelpTopic(int topic);
} // namespace snap
