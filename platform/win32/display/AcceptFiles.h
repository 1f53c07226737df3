// DragAcceptFiles in its Win32 shape: a window that accepts files gets those that another
// program drops on it.
//
// On X the drop arrives over XDND as "text/uri-list" (the toolkit's drop target on the
// window's widget): the "file:" URIs become paths, anything else is left out, and a drop
// without a path is refused. The window is sent WM_DROPFILES with an HDROP block
// (platform/com/DropFiles.h: wide names, pt the drop point in the window's client
// coordinates, fNC FALSE), which is freed when the message returns. The drop counts as a
// copy whatever the source offered. FALSE takes the target away again. A handle of no
// window of this process, or a hidden one, is ignored. GUI thread only.
#pragma once

#include "platform/win32/headless/WinTypes.h"

void DragAcceptFiles(HWND window, BOOL accept);
