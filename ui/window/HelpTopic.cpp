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

void BindHelpTopic(wxWindow& window, int topic, CHelpController* help)
{
    const auto show = [topic, help]
    {
        if (help)
            help->DisplaySection(topic);
        else
            ShowHelpTopic(topic);
    };
    window.Bind(wxEVT_HELP, [show](wxHelpEvent&) { show(); });
    window.Bind(wxEVT_CHAR_HOOK,
                [show](wxKeyEvent& event)
                {
                    if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE)
                        show();
                    else
                        event.Skip();
                });
}

void BindHelpTopic(wxWindow& window, int topic)
{
    BindHelpTopic(window, topic, nullptr);
}
} // namespace snap
