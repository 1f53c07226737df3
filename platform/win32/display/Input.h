// Pointer, double-click time, the bell and input attachment in their Win32 shape, over the
// layer's X connection and GTK's settings.
//
// - GetCursorPos: Cursor.h.
// - GetDoubleClickTime: the desktop's double-click time in milliseconds (XSETTINGS'
//   Net/DoubleClickTime as GTK reads it) while an XSETTINGS manager runs, else 500.
// - MessageBeep: the X bell, for every sound type; FALSE without an X server.
// - GetKeyState: as on Windows, the key's state as of the key messages the program's windows
//   have had (the thread's input state, not the keyboard now): negative while it is down,
//   0 otherwise; VK_SHIFT, VK_CONTROL and VK_MENU follow the modifiers that each key message
//   carried. Toggles are not reported.
// - Threads: every window of the program belongs to its GUI thread. GetCurrentThreadId is
//   the calling thread's id; GetWindowThreadProcessId gives the GUI thread's id (and this
//   process's id) for a window of the layer's table made here, else 0. AttachThreadInput has
//   no counterpart, since activation goes through the window manager (SetForegroundWindow)
//   and needs no shared input state: FALSE, with ERROR_INVALID_PARAMETER for a thread and
//   itself (as Windows answers) and ERROR_NOT_SUPPORTED otherwise.
// GUI thread, except GetCurrentThreadId.
#pragma once

#include "platform/win32/display/Cursor.h"
#include "platform/win32/headless/WinTypes.h"

UINT GetDoubleClickTime();
BOOL MessageBeep(UINT type);
SHORT GetKeyState(int virtualKey);
DWORD GetCurrentThreadId();
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);
BOOL AttachThreadInput(DWORD attach, DWORD attachTo, BOOL doAttach);
