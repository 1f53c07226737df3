// Dialogs from templates in memory (DialogTemplate.h), in their Win32 shape, over wx.
//
// CreateDialogIndirectParamW reads the template with ParseDialogTemplate and makes the
// dialog: a top-level window of the layer (caption, system menu and border from its style),
// with one native wx control per entry, made in template order, which is also the Tab order
// over the WS_TABSTOP entries. The dialog procedure gets WM_INITDIALOG (wParam the control
// that takes the focus, lParam the caller's) before the call returns; TRUE from it puts the
// focus on the first tab stop. A template that cannot be read, or an entry of a class that
// the layer does not know, fails the creation: nullptr with ERROR_INVALID_DATA or
// ERROR_CANNOT_FIND_WND_CLASS, the cause in the debug output.
//
// Classes: by atom 0x80 button (the BS_ type picks a push button, a default push button, a
// check box, a radio button, a group box or an owner-drawn button), 0x81 text field
// (ES_MULTILINE, ES_PASSWORD, ES_READONLY, ES_WANTRETURN, ES_NUMBER), 0x82 static (SS_LEFT/CENTER/RIGHT text
// drawn by the layer, SS_NOPREFIX, the frames and rectangles, SS_BITMAP, SS_ICON: the program's
// icon resource that the title names (a name, or an ordinal), 32 pixels, at the top-left or
// centred with SS_CENTERIMAGE, none when there is no such icon; SS_ETCHEDHORZ/SS_ETCHEDVERT:
// a shadow line and a highlight line along the top or left edge), 0x83 list box, 0x85 combo box (a
// drop-down list, or with CBS_DROPDOWN a drop-down with a text field);
// by name "Button", "Edit", "Static", "ListBox", "ComboBox" (any case) the same, and the
// names RegisterDialogControlClass adds. A subclass of a control cannot change its native
// kind, so the style bits choose the kind.
//
// Units: a dialog unit is a quarter of the font's average character width across and an
// eighth of its height down, as Windows computes them for a dialog with its own font: the
// average width of the 52 letters A-Z a-z, rounded, and the font's height; never zero.
// The template font's point size is taken at the screen's resolution (96 under the tests'
// Xvfb -dpi 96). Without DS_SETFONT the dialog uses the default GUI font.
//
// Keys: Tab and Shift+Tab move among the tab stops; arrow keys move inside a group of
// auto radio buttons (up to the next WS_GROUP); Return presses the default button
// (WM_COMMAND IDOK when there is none); Esc and the close box send WM_COMMAND IDCANCEL;
// "&" marks a mnemonic in button and static texts.
//
// Text fields answer the line messages of EditLines.h over their text.
// Combo boxes take CB_ADDSTRING, CB_INSERTSTRING (the position kept whatever the style:
// CBS_SORT sorts nothing), CB_GETCOUNT, CB_GETCURSEL and CB_SETCURSEL; the text of a
// drop-down's field is its window text. A character typed into the field reaches the combo
// box's procedure first as WM_CHAR: it goes into the field only when the message reaches the
// control's own procedure (a subclass that does not pass it on refuses it).
//
// Messages the controls send their dialog: WM_COMMAND (id, notification code, control)
// for clicks (BN_CLICKED), edits (EN_CHANGE) and a combo box item chosen by the user
// (CBN_SELCHANGE). BM_CLICK does nothing on a disabled button.
//
// Controls may also be made by CreateWindowExW as children of any window of the layer; they
// then send those messages to that parent. Text fields deliver their keys to their own
// procedure (WM_KEYDOWN / WM_KEYUP, after the filter of MessageLoop.h) before and after the
// typed character changes the text. ES_NUMBER takes digits only (other characters typed are
// dropped); EM_SETLIMITTEXT caps the characters the user can type (0: no cap);
// EM_GETSEL / EM_SETSEL read and set the selection in characters (EM_SETSEL with -1 as end:
// to the end; -1 as start: none); EM_SCROLLCARET shows the caret; EM_SETREADONLY (wParam
// non-zero: read-only) switches typing off or on and ES_READONLY in the style with it.
// An owner-drawn button (BS_OWNERDRAW) draws nothing itself: for every paint its parent gets
// WM_DRAWITEM with a DRAWITEMSTRUCT whose hDC is a device context of the button's size
// (kept only for the call) and whose itemState holds ODS_SELECTED while the left button is
// held down on it, ODS_FOCUS and ODS_DISABLED. A press and a release on it is a click
// (BN_CLICKED); its mouse messages reach its procedure first. The dialog asks WM_CTLCOLORSTATIC /
// WM_CTLCOLORBTN / WM_CTLCOLOREDIT / WM_CTLCOLORDLG with the control's handle when a
// control is made and when it is invalidated: a brush answered gives the background, the
// text colour set on the device context the foreground, TRANSPARENT the parent's
// background.
//
// A template with WS_CHILD and a parent makes a child dialog: a frameless window inside the
// parent (a property sheet's page, PropertySheet.h), shown by its maker; its keys are those
// of the top-level dialog around it, whose Tab order runs through the tab stops of its shown
// child dialogs first, then through its own.
//
// EnableWindow sends WM_ENABLE when the window's own state changes. A dialog enabled again
// whose top-level dialog holds the focus on none of its enabled controls (the focus went
// with a disabled page, or to a modal dialog now gone) puts it back on the control that had
// it last, else on its first tab stop. A dialog procedure that handles a message answers
// through DWLP_MSGRESULT (SetWindowLongPtrW), which the dialog's window procedure returns.
//
// DialogBoxIndirectParamW runs the dialog modally on the nested loop (MessageLoop.h), its
// owner disabled meanwhile, and returns what EndDialog gave (-1 when the dialog could not
// be made). EndDialog hides the dialog and ends its modal loop; the dialog is destroyed when
// the loop has returned. GUI thread only.
#pragma once

#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/DialogTemplate.h"

#include <functional>

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr UINT DC_HASDEFID = 0x534B;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_SETLIMITTEXT = 0x00C5;
constexpr UINT EM_SETREADONLY = 0x00CF;

constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001;
constexpr UINT ODS_SELECTED = 0x0001;
constexpr UINT ODS_DISABLED = 0x0004;
constexpr UINT ODS_FOCUS = 0x0010;

struct DRAWITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr WPARAM BST_INDETERMINATE = 2;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr LRESULT CB_ERR = -1;
constexpr WORD BN_CLICKED = 0;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD CBN_SELCHANGE = 1;

// Statics: STM_SETIMAGE (wParam IMAGE_BITMAP, lParam the bitmap, kept by the caller) shows
// the bitmap of an SS_BITMAP static, centred with SS_CENTERIMAGE, and answers the one shown
// before; STM_GETIMAGE answers the one shown. A static with SS_NOTIFY sends STN_CLICKED
// (WM_COMMAND) when the left button is released over it.
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
constexpr WORD STN_CLICKED = 0;

// List boxes (also the check-list box of LBS_OWNERDRAWFIXED | LBS_HASSTRINGS).
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr int LB_ERR = -1;

constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int DWLP_MSGRESULT = 0;

HWND CreateDialogIndirectParamW(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
// The template's size is not given, as on Windows; the reader bounds itself by
// kMaxDialogTemplateSize.
constexpr size_t kMaxDialogTemplateSize = 1u << 20;
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const void* dialogTemplate, HWND parent, DLGPROC proc,
                                LPARAM param);
// The same from the program's RT_DIALOG resource name (resources are compiled into the program
// from text, cmake/SnapResources.cmake): nullptr or -1 with the lookup's error
// (ERROR_RESOURCE_NAME_NOT_FOUND, ...) when it has none.
HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
// The first child of that id in creation order.
HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
// Dialog units to pixels with the dialog's base units.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);

LONG_PTR GetWindowLongPtrW(HWND window, int index);
// GWLP_WNDPROC replaces the procedure that messages sent to the window reach (the old one
// is returned, for CallWindowProcW); GWLP_ID, GWLP_USERDATA, DWLP_MSGRESULT (what a dialog
// procedure that handled a message answers with); styles are read only.
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);
LRESULT CallWindowProcW(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Children of a window in creation order (GW_CHILD: the first; GW_HWNDNEXT: the next one of
// the same parent).
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND window, UINT relation);
BOOL EnableWindow(HWND window, BOOL enable);
BOOL IsWindowEnabled(HWND window);
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);

class wxTopLevelWindow;

namespace snap
{
// Base units of a font in pixels (the average width of the 52 letters, rounded; the
// height), as the dialog stand-in computes them; never zero.
SIZE DialogBaseUnits(const LOGFONTW& font);
// The desktop's GUI font (what DEFAULT_GUI_FONT stands for): the font that the setting
// SNAP_GUI_FONT names as "<face>:<points>" (the tests pin it so), else the desktop
// toolkit's default GUI font; its height in pixels at the screen's resolution. False
// without a display and without the setting.
bool GetDesktopGuiFont(LOGFONTW& font);
// LOGPIXELSY of the screen: the X server's resolution, rounded; 96 without a display.
int GetScreenLogPixelsY();

// Until the layer's device contexts and brushes serve the dialogs, the WM_CTLCOLOR*
// messages carry, as their HDC, a colour record of the control being coloured: the
// handler sets the text colour and the transparent background mode on it with these, and
// answers a brush made here (a solid colour; DeleteSolidBrush frees it).
void SetControlColorText(HDC record, COLORREF color);
void SetControlColorTransparent(HDC record);
HBRUSH CreateSolidBrushOf(COLORREF color);
void DeleteSolidBrush(HBRUSH brush);
// WM_SETFONT for the layer's controls: the font's description is what the control is drawn
// and measured with (the handle is kept by the caller, as WM_SETFONT's is).
void SetControlFont(HWND control, HFONT font, const LOGFONTW& description);
// The description of the font a control of a dialog is drawn with; false for other windows.
bool GetControlFont(HWND control, LOGFONTW& font);
// The check box of an item of a check-list box: wParam the index, lParam 1 or 0 (set); the
// state (get), LB_ERR for an index outside the list. The layer's own messages.
constexpr UINT LB_SETCHECKSTATE = WM_USER + 0x7F10;
constexpr UINT LB_GETCHECKSTATE = WM_USER + 0x7F11;
// A static of a dialog whose subclass draws it: from now on its paints are WM_PAINT to its
// procedure (BeginPaint / EndPaint of Paint.h over its pixels) instead of the layer's own
// drawing. FALSE for a window that is not a static of the layer.
BOOL PaintStaticByProcedure(HWND control);
// Centres a top-level window as Windows centres a dialog: on its owner while the owner shows,
// else in the work area of the owner's monitor (the window's own without an owner); kept
// inside that work area. Size and Z order stay.
void CentreOnOwner(HWND window, HWND owner);
// The same for a toolkit dialog, on the top level of its parent.
void CentreOnOwner(wxTopLevelWindow& window);
// A toolkit dialog is the active window when it maps, as Windows activates a dialog of the
// program the user works in: each show presents it with the time of the user's last key or
// click in this program (the one that opened it), which focus-stealing prevention lets
// through even when, as the dialog before it closed, another program's window took the focus.
void PresentWhenShown(wxTopLevelWindow& window);
// The desktop toolkit's tool tip of a window of the layer (null or empty: none).
void SetWindowToolTip(HWND window, LPCWSTR text);
// The tool tip over an edit's non-client strip (Window.h, edit frames); false while the edit
// has none.
bool SetFrameToolTip(HWND window, LPCWSTR text);
} // namespace snap
