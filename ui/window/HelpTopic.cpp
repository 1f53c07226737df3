#include "ui/window/HelpTopic.h"

#include "capture/CaptureToolApp.h"

#include <wx/event.h>
#include <wx/window.h>

namespace snap
{
bool ShowHelpTopic(int topic)
{
    CCaptureToolApp* app = GetCaptureToolApp();
    CHelpController* help = app ? app->GetHelpController() : nullptr;
    return help && help->DisplaySection(topic);
}

void BindHelpTopic(wxWindow& window, int topic)
{
    window.Bind(wxEVT_HELP, [topic](wxHelpEvent&) { ShowHelpTopic(topic); });
    window.Bind(wxEVT_CHAR_HOOK,
                [topic](wxKeyEvent& event)
                {
                    if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE)
                        ShowHelpTopic(topic);
                    else
                        event.Skip();
                });
}
} // namespace snap
