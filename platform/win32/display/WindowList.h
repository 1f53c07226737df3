// Window lists over every window on the screen, ours and other programs' (the X window tree,
// detail/X11WindowTree.h). Rectangles and points are Windows coordinates (Monitor.h).
// Another program's window answers the queries of Window.h too: IsWindow (it still
// exists), IsWindowVisible (mapped with all its ancestors), GetWindowRect (with its border
// and window-manager frame), GetClientRect, GetParent, GetWindowTextW (_NET_WM_NAME, else
// WM_NAME); messages other than WM_GETTEXT, WM_GETTEXTLENGTH and WM_GETMINMAXINFO are not
// sent to it (ERROR_NOT_SUPPORTED) unless one of our programs made it and answers them
// (Window.h), and it cannot be moved, focused or destroyed from here (Window.h says what
// SetWindowPos and ShowWindow do with it).
// GUI thread.
#pragma once

#include "platform/win32/display/Window.h"

using WNDENUMPROC = BOOL (*)(HWND window, LPARAM data);

constexpr UINT CWP_ALL = 0x0000;
constexpr UINT CWP_SKIPINVISIBLE = 0x0001;
constexpr UINT CWP_SKIPDISABLED = 0x0002;
constexpr UINT CWP_SKIPTRANSPARENT = 0x0004;

// Top-level windows, the top of the stacking order first, hidden ones included (ours that
// have no X window yet come last). FALSE when the callback stopped it by returning FALSE.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM data);
// Every descendant of parent, each window followed by its own descendants, children top
// first; a null parent is the desktop (as EnumWindows). The result tells nothing.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM data);
// The innermost visible window at the point, or nullptr.
HWND WindowFromPoint(POINT point);
// point is in parent's client coordinates. The topmost child (not grandchild) holding the
// point, skipping what flags say (a transparent window is not told apart here); parent
// itself when the point is inside it but in no such child; nullptr when it is outside it.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);
// The class registered for our windows, WM_CLASS's class for another program's. Copies at
// most size - 1 characters and a terminator; the length copied, 0 on failure.
int GetClassNameW(HWND window, LPWSTR buffer, int size);
