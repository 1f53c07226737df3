// The caret in its Win32 shape: one per program (the GUI thread's), owned by one window.
//
// CreateCaret makes a caret of width x height pixels for window (a bitmap is taken as a
// solid caret; 0 for a size: one pixel wide, or the system font's height), destroying any
// previous caret; it starts hidden at (0, 0). ShowCaret and HideCaret nest: the caret shows
// while every HideCaret was undone by a ShowCaret (the first ShowCaret after CreateCaret
// shows it). SetCaretPos moves it (client coordinates of its window) and restarts its
// blinking with the caret shown. DestroyCaret takes it away. Calls for a window that does
// not own the caret, or without one, fail (FALSE, ERROR_ACCESS_DENIED); window null means
// the owner.
//
// The caret is not drawn into the window's pixels: while it shows and is in the lit half
// of its blink it inverts its rectangle of what the window shows, so painting never has to
// hide it first. It blinks by the desktop's settings (GTK's "gtk-cursor-blink" and
// "gtk-cursor-blink-time"); with blinking off it stays lit. It goes with its window.
// GUI thread only.
#pragma once

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/WinTypes.h"

BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND window);
BOOL HideCaret(HWND window);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);
