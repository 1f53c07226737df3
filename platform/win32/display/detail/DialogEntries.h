// The dialog stand-in's tables: the state of each control it made and of each dialog, and
// the colour records and brushes that WM_CTLCOLOR* answers. Shared by the dialog files of the
// layer (DialogBox_wx.cpp and its neighbours); nothing else includes it. GUI thread.
#pragma once

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/headless/Resource.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class wxPanel;
class wxWindow;

namespace snap::dialogs
{
enum class ControlKind
{
    PushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    Static,
    ListBox,
    ComboBox,
    ListView,
    TabStrip,
    Progress,
    OwnerButton,
    HotKey,
};

struct ColorRecord
{
    COLORREF text = 0;
    bool textSet = false;
    bool transparent = false;
};

struct Brush
{
    COLORREF color = 0;
};

struct ControlState
{
    HWND dialog = nullptr;
    ControlKind kind = ControlKind::Static;
    DWORD style = 0;
    wxWindow* wx = nullptr;
    LOGFONTW font{};
    bool hasFont = false;
    std::wstring text;
    // The answer of the last WM_CTLCOLOR*: the text colour and the background to show.
    COLORREF textColor = 0;
    bool hasBackground = false;
    COLORREF background = 0;
    // The bitmap of an SS_BITMAP static (STM_SETIMAGE; the caller's).
    HBITMAP image = nullptr;
    // The picture of an SS_ICON static: the icon resource its text names, at the size of
    // an icon (SM_CXICON, 32 pixels).
    snap::ResourcePicture icon;
    // An owner-drawn button: the left button went down on it and is still held (tracking),
    // and the pointer is over it meanwhile (pressed).
    bool tracking = false;
    bool pressed = false;
    // A hot-key field's combination: the virtual key and its HOTKEYF_ flags.
    WORD hotKey = 0;
    WORD hotKeyFlags = 0;
};

struct DialogState
{
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    LOGFONTW font{};
    SIZE base{8, 16};
    wxPanel* panel = nullptr;
    std::vector<HWND> items;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    bool hasBackground = false;
    COLORREF background = 0;
    // A child dialog: the dialog whose keys it takes. A dialog: its child dialogs, in the
    // order they were made.
    HWND host = nullptr;
    std::vector<HWND> pages;
    // The control of this dialog that had the focus last, for when the dialog is enabled again.
    HWND lastFocus = nullptr;
};

extern std::map<HWND, ControlState> g_controls;
extern std::map<HWND, DialogState> g_dialogs;
// The records handed out as the HDC of a WM_CTLCOLOR* while it is sent, and the brushes
// that CreateSolidBrushOf made: only those are read back from the answers.
extern std::set<ColorRecord*> g_records;
extern std::set<Brush*> g_brushes;
} // namespace snap::dialogs
