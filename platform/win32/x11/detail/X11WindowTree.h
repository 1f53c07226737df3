// Windows of any client of the X server of $DISPLAY, read from the window tree on the layer's
// own connection. A window manager's frame stands for the client inside it (the window with
// WM_STATE), so "top-level" means a child of the root window that no window manager
// manages (override-redirect popups, unmapped helper windows) or a managed client. Windows
// that vanish while they are read are treated as gone, never as an error of the program.
// Positions in Windows coordinates (Monitor.h). Any thread; 0 or false without an X server.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

namespace snap::x11
{
// Top-level windows, top of the stacking order first.
std::vector<unsigned long> TopLevelWindows();
// The window's children, top of the stacking order first.
std::vector<unsigned long> ChildWindows(unsigned long window);
// The top-level window's or child's parent in Windows' sense: 0 for a top-level window.
unsigned long ParentWindow(unsigned long window);
bool WindowExists(unsigned long window);
// Mapped with all its ancestors.
bool IsWindowViewable(unsigned long window);
// The outer rectangle: the border, and for a managed client the frame the window manager
// reports (_NET_FRAME_EXTENTS), are part of it, as the title bar is of a Windows window.
bool GetForeignWindowRect(unsigned long window, RECT* rect);
// The inside of the X window: its top-left in Windows coordinates and its size.
bool GetForeignClientArea(unsigned long window, POINT* origin, SIZE* size);
// _NET_WM_NAME, else WM_NAME; empty when it has neither.
std::wstring GetForeignWindowTitle(unsigned long window);
// _NET_WM_PID: the process that owns the window, as its client states it; 0 when unstated.
unsigned long GetForeignWindowProcessId(unsigned long window);
// The class of WM_CLASS (its second string); empty when it has none.
std::wstring GetForeignWindowClass(unsigned long window);
// A 32-bit property (CARDINAL or INTEGER) of the window: at most max values, false when the
// window is gone or has no such property.
bool GetForeignLongs(unsigned long window, const char* property, std::vector<long>& values, size_t max = 16);
// False when WM_NORMAL_HINTS fixes the size (the same minimum and maximum).
bool IsForeignWindowResizable(unsigned long window);
// The smallest outer size WM_NORMAL_HINTS allow (the frame included, as GetForeignWindowRect
// has it); 0 in a dimension the hints leave free. False when the window is gone.
bool GetForeignMinimumSize(unsigned long window, SIZE* minimum);
// Takes the window out of its maximized state (through the window manager) and maps it, as
// SW_RESTORE does. False when the window is gone.
bool RestoreForeignWindow(unsigned long window);
// Asks the window manager (_NET_MOVERESIZE_WINDOW, source indication 2) for a new outer size
// (the frame included, as GetForeignWindowRect has it), kept within the minimum and maximum of
// WM_NORMAL_HINTS; the window keeps its place and its position in the stacking order. A window
// that no window manager manages is resized directly. False when the window is gone.
bool ResizeForeignWindow(unsigned long window, int width, int height);
} // namespace snap::x11
