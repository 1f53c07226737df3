// The helpers that the dialog files of the layer share: making controls, their procedure and
// colours, the layer's own control windows, dialog units and the keys of dialogs. Only those
// files include it (all built with wx). GUI thread.
#pragma once

#include "platform/win32/display/detail/DialogEntries.h"

#include <cstdint>
#include <string>

class wxBitmap;
class wxColour;
class wxKeyEvent;
class wxPoint;
class wxSize;
class wxString;
class wxWindow;

namespace snap::dialogs
{
// The dialog manager (DialogBox_wx.cpp).
// A line of the debug output about dialogs.
void Trace(const std::wstring& text);

// Controls (DialogControls_wx.cpp).
wxString Wx(const std::wstring& text);
// The label of a control: without prefixes (SS_NOPREFIX) every "&" shows as itself.
wxString Mnemonic(const std::wstring& text, bool noPrefix);
// The control of kind in dialog at x, y (pixels of its client area), entered into the window
// table with ControlProc; nullptr with ERROR_INVALID_WINDOW_HANDLE when dialog has no window.
HWND MakeControl(ControlKind kind, DWORD style, DWORD exStyle, const std::wstring& className,
                 const std::wstring& text, int x, int y, int width, int height, HWND dialog, int id);
// The kind of control that a template's class (an atom, else a name) and style make; false
// for none.
bool KindOf(WORD atom, const std::wstring& name, DWORD style, ControlKind& kind);
// The class name that a control of a template's class is entered into the table with.
std::wstring ClassNameOf(WORD atom, const std::wstring& name);

// The controls' procedure (DialogControlProc_wx.cpp).
LRESULT ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Set when a combo box's WM_CHAR reached ControlProc: the character goes in.
extern bool g_charPassed;

// Colours (DialogColours_wx.cpp).
wxColour WxColour(COLORREF c);
// Asks the dialog for the control's colours (WM_CTLCOLOR*), as Windows does before drawing.
void AskColours(HWND control);

// The layer's own control windows. handle is the cell that holds the control's handle once
// the table has it.
// A static drawn by the layer (DialogStatic_wx.cpp).
wxWindow* NewStaticText(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size);
// The bitmap of a control's picture drawn by the layer: width x height pixels of 4 bytes,
// blue, green, red, unused (a DIB section's layout).
wxBitmap BitmapOfDibPixels(const uint8_t* pixels, int width, int height);
// A hot-key field (DialogHotKeyField_wx.cpp), and its own messages: true with the answer for
// those it handles.
wxWindow* NewHotKeyField(wxWindow* parent, const wxPoint& at, const wxSize& size, bool border);
bool AnswerHotKeyMessage(HWND window, ControlState& state, UINT message, WPARAM wParam, LRESULT& answer);
// An owner-drawn button (DialogOwnerButton_wx.cpp), and its press and click by the mouse.
wxWindow* NewOwnerDrawnButton(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size);
LRESULT OwnerButtonMouse(HWND window, ControlState& state, UINT message, LPARAM lParam);

// Dialog units and places (DialogLayout_wx.cpp).
// The font of a template: its own, else the desktop's GUI font.
LOGFONTW TemplateFont(const snap::DialogTemplateDescription& d);
// Where Windows puts a new top-level dialog, before WM_INITDIALOG.
void PlaceDialog(HWND dialog, const snap::DialogTemplateDescription& d, HWND owner);

// Keys (DialogKeys_wx.cpp).
// A shown and enabled control with WS_TABSTOP.
bool IsTabStop(HWND control);
// Keys of the dialog: Tab order, radio groups, Return and Esc.
void OnDialogKey(HWND dialog, wxKeyEvent& event);
// The focus back to a control of a dialog that is enabled again.
void RestoreFocus(HWND dialog);
} // namespace snap::dialogs
