#include "platform/win32/WxEntry.h"

#include <cstdlib>
#include <wx/init.h>

bool wxEntryStart(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    setenv("GDK_BACKEND", "x11", 1);
    // Scroll bars that take client space, as windows with WS_HSCROLL / WS_VSCROLL expect.
    setenv("GTK_OVERLAY_SCROLLING", "0", 1);
    static char name[] = "snapcrest";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    return wxEntryStart(argc, argv);
}
