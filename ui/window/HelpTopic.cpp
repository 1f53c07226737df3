/*
 * Routes the help event and the F1 key into one closure that asks the lookup for a controller at
 * each request, so a controller created after binding is still found.
 */
#include "ui/window/HelpTopic.h"

#include "capture/CaptureToolApp.h"

#include <wx/event.h>
#include <wx/window.h>

namespace snap
{
void BindHelpTopic(wxWindow& window, int topic, std::function<CHelpController*()> help)
{
    const auto show = [topic, help = std::move(help)]
    {
        if (CHelpController* controller = help ? help() : nullptr)
            controller->DisplaySection(topic);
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

void BindHelpTopic(wxWindow& window, int topic, CHelpController* help)
{
    // Only the pointer is captured, so the controller must outlive the window's handlers.
    BindHelpTopic(window, topic, std::function<CHelpController*()>([help] { return help; }));
}
} // namespace snap
