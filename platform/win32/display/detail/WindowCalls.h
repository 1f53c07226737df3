// The helpers that the window call files of the layer share: the message queue's pieces, the
// focus, the timers, the placing of windows and their wx events. Only those files include it
// (all built with wx); GUI thread unless a line says otherwise.
#pragma once

#include "platform/win32/display/detail/WindowEntries.h"

#include <functional>

class wxMouseEvent;
class wxPoint;
class wxWindow;

namespace snap::windows
{
// Messages (WindowMessages_wx.cpp).
// The time stamp of a message made now.
DWORD MessageTime();
// Work for the GUI thread, from any thread; it runs inside nested loops too.
void RunOnGuiThread(std::function<void()> work);
// The window's procedure, else DefWindowProcW.
LRESULT CallProcedure(const std::shared_ptr<Entry>& entry, HWND window, UINT message, WPARAM wParam,
                      LPARAM lParam);
// A hidden window's title becomes its address for our other processes (none when empty).
void ServeTitle(HWND window, Entry& entry);

// Focus and activation (WindowFocus_wx.cpp).
// The window with the keyboard focus, as WM_SETFOCUS and WM_KILLFOCUS last told it.
extern HWND g_focus;
// Tells the windows that lose and gain the focus (WM_KILLFOCUS, WM_SETFOCUS).
void ChangeFocus(HWND next);
// Raises the window's top level and asks for its activation.
void ActivateWindow(HWND window);
// WM_ACTIVATEAPP from now on, once wx has started.
void WatchActivation();
// The owned popup that window is (or lies in), when it is shown; else null.
wxWindow* ShownPopupOf(HWND window);

// Timers (WindowTimers_wx.cpp).
void KillTimersOf(HWND window);

// Places and sizes (WindowPlacement_wx.cpp).
// Windows' screen coordinates as X root coordinates.
wxPoint ToRoot(int x, int y);
// The window's minimum tracking size, as it answers WM_GETMINMAXINFO now.
SIZE MinimumTrackSize(HWND window);
// Once a top-level window's frame is known: the outer size and place SetWindowPos asked for.
void FitOuterSize(HWND window, wxWindow* wx);

// Edits with a strip (EditFrame_wx.cpp).
// The window of the whole rectangle: the host of a framed edit, else the window itself.
wxWindow* OuterOf(const Entry& entry);
// Asks a framed edit for its client area (WM_NCCALCSIZE) and places its text there.
void CalculateFrame(HWND window, const std::shared_ptr<Entry>& entry, UINT flags);

// Input (WindowInput_wx.cpp).
// The MK_ keys of a mouse event.
WPARAM MouseKeys(const wxMouseEvent& event);
// The root position of a mouse event.
wxPoint RootPointOf(const wxMouseEvent& event);
// WM_MOUSELEAVE once the pointer has left a window that asked for it (TrackMouseEvent).
void NoteLeaving(HWND window, wxMouseEvent& event);
// Closing, sizing, focus and mouse input of wx (client: the client area) as the window's
// messages.
void BindEvents(HWND window, wxWindow* wx, wxWindow* client);
// The keys of a selection window, which no window manager focuses, as its key messages.
void BindKeys(HWND window, wxWindow* wx);
} // namespace snap::windows

namespace snap::detail
{
// In WxNativeWindow_wx.cpp: the X window of a realised wx window, 0 when it has none.
unsigned long NativeWindowId(wxWindow* window);
// In WxNativeWindow_wx.cpp: gives a mapped window the X keyboard focus.
void FocusNativeWindow(wxWindow* window);
// In WxNativeWindow_wx.cpp: realises a top-level window as override-redirect, so that no
// window manager places, sizes, frames or focuses it.
void MakeOverrideRedirect(wxWindow* window);
// In WxNativeWindow_wx.cpp: calls key for every key pressed or released in the toplevel,
// with the character it types (0 for none).
void WatchNativeKeys(
    wxWindow* window,
    std::function<void(unsigned long keysym, unsigned int character, bool up, bool alt, bool control)> key);
// In WxNativeWindow_wx.cpp: calls changed when the toplevel gains or loses the X focus.
void WatchNativeFocus(wxWindow* window, std::function<void(bool gained)> changed);
// In Mouse_wx.cpp: shows the cursor of SetCursor over a new window too.
void ApplyCurrentCursor(wxWindow* window);
// In Paint_wx.cpp: the window's backing pixels and its paint events.
void BindPaint(HWND window, wxWindow* wx);
wxWindow* SelfDrawnWindow(HWND window);
} // namespace snap::detail
