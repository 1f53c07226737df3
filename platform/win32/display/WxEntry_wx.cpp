#include "platform/win32/display/WxEntry.h"

#include "platform/win32/display/AccessibilityBridge.h"

#include <cerrno>
#include <cstdlib>
#include <wx/init.h>
#include <wx/log.h>

bool wxEntryStart(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    setenv("GDK_BACKEND", "x11", 1);
    // Scroll bars that take client space, as windows with WS_HSCROLL / WS_VSCROLL expect.
    setenv("GTK_OVERLAY_SCROLLING", "0", 1);
    // GTK names the windows' class after the program (WM_CLASS "peekwell", "Peekwell").
    static char* argv[] = {program_invocation_short_name, nullptr};
    int argc = 1;
    const bool started = wxEntryStart(argc, argv);
    snap::detail::EndAccessibilityBridgeHold();
    if (!started)
        return false;
#ifdef NDEBUG
    // wxWidgets' own debug messages are for a developer's build, not a user's console.
    wxLog::SetLogLevel(wxLOG_Info);
#endif
    return true;
}
