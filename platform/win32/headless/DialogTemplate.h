// Dialog templates in memory: the style bits of dialogs and their predefined control classes,
// and the bounded reader of extended dialog templates (DLGTEMPLATEEX with its
// DLGITEMTEMPLATEEX entries), which the dialog stand-in turns into windows.
//
// Byte layout (little-endian, UTF-16LE texts with a terminating zero):
//   header  WORD version 1, WORD signature 0xFFFF, DWORD help id, DWORD extended style,
//           DWORD style, WORD entry count, short x, y, cx, cy, menu, window class, title;
//           with DS_SETFONT (or DS_SHELLFONT) then WORD point size, WORD weight, BYTE italic,
//           BYTE character set, face name.
//   entry   at the next multiple of 4 from the template's start: DWORD help id, DWORD
//           extended style, DWORD style, short x, y, cx, cy, DWORD id, window class, title,
//           WORD count of extra bytes, the extra bytes.
// Menu, window class and an entry's title are a text, or 0xFFFF followed by an ordinal
// (0x0000 alone: none).
//
// The reader is for input it did not write: every field is checked against what is left,
// every text must end inside the bytes, the entry count is checked against the bytes that
// could hold that many entries before anything is reserved. A template in the old
// DLGTEMPLATE form is refused: the program writes only the extended form.
// Any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <string>
#include <vector>

// Dialog styles.
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_ABSALIGN = 0x00000001;
constexpr DWORD DS_CENTER = 0x00000800;
constexpr DWORD DS_FIXEDSYS = 0x00000008;
constexpr DWORD DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;

// Predefined control classes of dialog templates.
constexpr WORD kDialogClassButton = 0x0080;
constexpr WORD kDialogClassEdit = 0x0081;
constexpr WORD kDialogClassStatic = 0x0082;
constexpr WORD kDialogClassListBox = 0x0083;
constexpr WORD kDialogClassScrollBar = 0x0084;
constexpr WORD kDialogClassComboBox = 0x0085;

// Button styles.
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_CHECKBOX = 0x0002;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_RADIOBUTTON = 0x0004;
constexpr DWORD BS_3STATE = 0x0005;
constexpr DWORD BS_AUTO3STATE = 0x0006;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_OWNERDRAW = 0x000B;
constexpr DWORD BS_LEFTTEXT = 0x0020;

// Edit styles.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

// Static styles.
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_RIGHT = 0x0002;
constexpr DWORD SS_ICON = 0x0003;
constexpr DWORD SS_BLACKRECT = 0x0004;
constexpr DWORD SS_GRAYRECT = 0x0005;
constexpr DWORD SS_WHITERECT = 0x0006;
constexpr DWORD SS_BLACKFRAME = 0x0007;
constexpr DWORD SS_GRAYFRAME = 0x0008;
constexpr DWORD SS_WHITEFRAME = 0x0009;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
constexpr DWORD SS_ETCHEDVERT = 0x0011;
constexpr DWORD SS_ETCHEDFRAME = 0x0012;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_NOPREFIX = 0x0080;
constexpr DWORD SS_NOTIFY = 0x0100;
constexpr DWORD SS_CENTERIMAGE = 0x0200;

// List box and combo box styles.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_TYPEMASK = 0x0003;
constexpr DWORD CBS_SORT = 0x0100;

namespace snap
{
struct DialogItemDescription
{
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    DWORD id = 0;
    // A predefined class (kDialogClass...) when not 0, else className.
    WORD classAtom = 0;
    std::wstring className;
    // A resource ordinal when not 0, else title.
    WORD titleOrdinal = 0;
    std::wstring title;
    std::vector<BYTE> extra;
};

struct DialogTemplateDescription
{
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    WORD menuOrdinal = 0;
    std::wstring menuName;
    WORD classOrdinal = 0;
    std::wstring className;
    std::wstring title;
    // Set with DS_SETFONT; the font fields are 0 and empty otherwise.
    bool hasFont = false;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charSet = 0;
    std::wstring faceName;
    // In template order, which is creation and Tab order.
    std::vector<DialogItemDescription> items;
};

// FALSE with ERROR_INVALID_DATA for bytes that are not a whole extended template (a field or
// text cut off, more entries announced than the bytes hold, another version or signature);
// out is then unspecified. Bytes after the last entry are allowed, as the allocation of a
// template may be larger than what it holds.
BOOL ParseDialogTemplate(const BYTE* data, size_t size, DialogTemplateDescription& out);
} // namespace snap
