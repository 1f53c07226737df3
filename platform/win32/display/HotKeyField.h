// The hot-key field of the common controls ("msctls_hotkey32"), in its Win32 shape, made by
// CreateWindowExW as a child of a window of the layer or as an entry of a dialog template
// (Dialog.h).
//
// The field holds one combination: a virtual key and HOTKEYF_ flags. A key pressed while it
// has the focus becomes its combination, with the modifiers held at that moment (Shift,
// Ctrl, Alt), and the parent gets WM_COMMAND (id, EN_CHANGE, field). Delete, Backspace and
// Space without modifiers empty it (key 0, no flags), also with EN_CHANGE. The modifier keys
// alone, Tab and Print Screen change nothing (the system field never reports Print Screen;
// a subclass that wants it asks GetKeyState). Keys reach the field's procedure as WM_KEYDOWN
// / WM_SYSKEYDOWN / WM_KEYUP / WM_SYSKEYUP first, so a subclass sees them before the field
// takes them.
//
// HKM_SETHOTKEY: wParam's low byte the virtual key, its next byte the HOTKEYF_ flags; no
// EN_CHANGE. HKM_GETHOTKEY: the combination in the same form.
//
// While it has the focus the field holds the keyboard (an active grab of the program's
// connection, given back when the focus leaves or the field goes): on X a key that another
// client grabbed passively never reaches the focused window, and the field must see every
// combination, also one that another program holds. Tab still moves the focus on.
//
// WM_PAINT of its procedure draws the combination as the keyboard names it ("Ctrl + Shift +
// A", "None" when empty) on the window colour; a subclass may paint instead. GUI thread only.
#pragma once

#include "platform/win32/display/Window.h"

constexpr wchar_t HOTKEY_CLASSW[] = L"msctls_hotkey32";
constexpr UINT HKM_SETHOTKEY = WM_USER + 1;
constexpr UINT HKM_GETHOTKEY = WM_USER + 2;
constexpr WORD HOTKEYF_SHIFT = 0x01;
constexpr WORD HOTKEYF_CONTROL = 0x02;
constexpr WORD HOTKEYF_ALT = 0x04;
constexpr WORD HOTKEYF_EXT = 0x08;
