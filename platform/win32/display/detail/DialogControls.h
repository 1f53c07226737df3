// Between the window table (Window_wx.cpp), the paint messages (Paint_wx.cpp) and the dialog
// stand-in (the Dialog*_wx.cpp files): the native controls of dialogs are wx controls entered
// into the table with a class, a style, an id and the procedure that answers their messages;
// a dialog paints on the panel that holds its controls. GUI thread.
#pragma once

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Window.h"

#include <cstdint>
#include <vector>

class wxWindow;

namespace snap::detail
{
// CreateWindowExW of a predefined control class ("Button", "Edit", "Static", "ListBox",
// "ComboBox", any case, or a name RegisterDialogControlClass added): the control, or
// nullptr. *handled is false when the class is none of them.
HWND CreatePredefinedControl(DWORD exStyle, LPCWSTR className, WORD atom, LPCWSTR text, DWORD style, int x,
                             int y, int width, int height, HWND parent, int id, bool* handled);
// The panel that holds a dialog's controls (what its children are made in); nullptr for a
// window that is not a dialog of the stand-in.
wxWindow* DialogPanel(HWND dialog);
// A dialog of the template made as a child of parent (a window of the layer), whatever the
// template's own style says: no frame, shown by its maker, its keys handled by the top-level
// dialog around it. nullptr as CreateDialogIndirectParamW fails.
HWND CreateChildDialog(const void* dialogTemplate, HWND parent, DLGPROC proc, LPARAM param);
// The handle of a wx window of the layer's own making (a property sheet's tab), entered
// as a child of parent rather than of its wx parent's handle; forgotten when the wx window
// is destroyed.
HWND AdoptWxWindow(wxWindow* window, HWND parent);
// Enters a wx window made by the layer into the table as a child of parent.
HWND RegisterControlWindow(wxWindow* window, HWND parent, LPCWSTR className, DWORD style, DWORD exStyle,
                           int id, WNDPROC proc, LPCWSTR title);
// A control whose procedure paints it through the layer's window surface (WM_PAINT,
// BeginPaint), not one that wx draws.
void DrawnByLayer(HWND window);
// Its surface, and the paint events that send WM_PAINT (Paint_wx.cpp).
void BindPaint(HWND window, wxWindow* wx);
// Marks an edit: WM_NCCALCSIZE may give it a strip beside its text (Window.h, edit frames).
void AllowFrame(HWND window);
// The host of such an edit once it has a strip (its whole rectangle), else null.
wxWindow* FrameWindowOf(HWND window);
// In Paint_wx.cpp: the host's pixels, painted by WM_NCPAINT to window and drawn on through
// GetWindowDC (window coordinates).
void BindFramePaint(HWND window, wxWindow* frame);
// Marks a drop-down list: its window height (SetWindowPos, GetWindowRect) is the list's,
// height here, while the field keeps its own one-line height.
void SetListHeight(HWND window, int height);
// Shows the cursor over the window only (null: the window's parent's cursor again).
void SetWindowCursorShape(wxWindow* window, HCURSOR cursor);
// The control's key events become WM_KEYDOWN / WM_KEYUP of its own handle, delivered through
// the loop (its filter, then the control's procedure) before wx handles them.
void DeliverOwnKeys(HWND window, wxWindow* wx);
// The window's paint surface becomes the one of surface, a child covering its client area:
// WM_PAINT comes from surface's exposes and BeginPaint draws there, beneath its children.
void MovePaintSurface(HWND window, wxWindow* surface);
// In CommonControls_wx.cpp: the list view, tab strip and progress bar made for a dialog
// (a wxListCtrl, wxNotebook or wxGauge); their notifications go to parent with id.
void BindCommonControl(HWND window, HWND parent, int id, wxWindow* wx);
// Their messages (CommonControls.h): true, with the answer, for one of them.
bool AnswerCommonControlMessage(HWND window, wxWindow* wx, UINT message, WPARAM wParam, LPARAM lParam,
                                LRESULT& result);
// The window's backing pixels (what its WM_PAINT drew, beneath its children) of area in
// client coordinates, as 0x00RRGGBB rows of area's size; what lies outside the client area
// stays 0. False when the window has no paint surface or area misses it.
bool ReadBackingPixels(HWND window, const RECT& area, std::vector<uint32_t>& pixels);
// For a control the toolkit draws: sends WM_PAINT to its procedure with BeginPaint drawing on
// pixels of width x height (0x00RRGGBB rows, first filled with background). True when the
// procedure painted (called BeginPaint): pixels then hold the control's look; false when it
// left painting to the control (the default procedure does).
bool PaintThroughProcedure(HWND window, int width, int height, COLORREF background,
                           std::vector<uint32_t>& pixels);
// Once per window: its paint surface on wx, whose paints are WM_PAINT to the window.
void BindPaint(HWND window, wxWindow* wx);
// Whether BindPaint gave the window a surface.
bool HasPaintSurface(HWND window);
// In Caret_wx.cpp: the rectangle of window that the caret inverts now (it shows and is lit);
// false when none does.
bool LitCaretRect(HWND window, RECT& rect);
} // namespace snap::detail
