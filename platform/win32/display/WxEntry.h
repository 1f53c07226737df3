// The start and end of wxWidgets inside a program whose application object is MFC's, in the
// shape wxWidgets has for it on Windows. The start forces GTK's X11 backend
// (GDK_BACKEND=x11): on a Wayland session capture, global hot keys and drawing on the
// screen would not work. GTK's overlay scroll bars are switched off (GTK_OVERLAY_SCROLLING=0),
// so that scroll bars take client space as they do on Windows. The argument list handed to
// wxWidgets is the program's name only, so that its windows' class is the program's own. A
// build without assertions (NDEBUG) logs wxWidgets' messages from wxLOG_Info up, without its
// debug lines. Include only from code built with wxWidgets. GUI thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

// True when wxWidgets started (an X server was reached and the wx application object, made by
// the installed application initialiser, exists). The instance, previous instance, command
// line and show command are what Windows hands the program; here they are not needed.
bool wxEntryStart(HINSTANCE instance, HINSTANCE previous = nullptr, LPWSTR commandLine = nullptr,
                  int showCommand = 1);
