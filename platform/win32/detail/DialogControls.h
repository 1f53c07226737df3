// Between the window table (Window_wx.cpp) and the dialog stand-in (Dialog_wx.cpp): the
// native controls of dialogs are wx controls entered into the table with a class, a style,
// an id and the procedure that answers their messages. GUI thread.
#pragma once

#include "platform/win32/Window.h"

class wxWindow;

namespace snap::detail
{
// CreateWindowExW of a predefined control class ("Button", "Edit", "Static", "ListBox",
// "ComboBox", any case, or a name RegisterDialogControlClass added): the control, or
// nullptr. *handled is false when the class is none of them.
HWND CreatePredefinedControl(DWORD exStyle, LPCWSTR className, WORD atom, LPCWSTR text, DWORD style, int x,
                             int y, int width, int height, HWND parent, int id, bool* handled);
// Enters a wx window made by the layer into the table as a child of parent.
HWND RegisterControlWindow(wxWindow* window, HWND parent, LPCWSTR className, DWORD style, DWORD exStyle,
                           int id, WNDPROC proc, LPCWSTR title);
} // namespace snap::detail
