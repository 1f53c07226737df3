// Window calls of the installer's action libraries, which link no wx: the window list of the
// X server of $DISPLAY read on a connection of their own (platform/win32/x11/detail/X11WindowTree.h),
// and posts to our programs' windows over the transport (platform/win32/headless/WindowTransport.h).
// In these libraries an HWND is the X window's id; there is no window table, and none of our
// own windows.
//
// EnumWindows (declared in platform/win32/display/WindowList.h) lists every top-level window, top of
// the stacking order first, unmapped ones included: a program's hidden message window is one.
// Without an X server the list is empty and the result TRUE.
#pragma once

#include "platform/win32/display/WindowList.h"

// The title (_NET_WM_NAME, else WM_NAME) in UTF-8: at most size - 1 bytes, never a character
// cut in two, and a terminator; the length copied, 0 for a window without a title or that
// does not exist.
int GetWindowTextA(HWND window, LPSTR buffer, int size);
// To a window of another of our processes: over that very window's own address with its
// current title, so that each of several windows of one title gets its own message.
// FALSE with the transport's error (ERROR_INVALID_WINDOW_HANDLE for a window that has no
// address: another program's, or one that is gone).
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The process the window's client states as its owner (_NET_WM_PID) in *processId (0 when it
// states none); the result is the same id, as the thread of a process is the process here.
DWORD GetWindowThreadProcessId(HWND window, DWORD* processId);
