#include "platform/win32/WxEntry.h"

#include <cstdlib>
#include <wx/init.h>

bool wxEntryStart(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    setenv("GDK_BACKEND", "x11", 1);
    static char name[] = "snapcrest";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    return wxEntryStart(argc, argv);
}
