// Global hot keys in their Win32 shape, over passive key grabs (XGrabKey) on the root window
// of the layer's X connection, and the table between Windows virtual-key codes and X keysyms
// (the options keep virtual-key numbers).
//
// RegisterHotKey grabs the key's keycode with the modifiers asked for (MOD_ALT Mod1,
// MOD_CONTROL Control, MOD_SHIFT Shift, MOD_WIN Mod4) once for every combination of Caps
// Lock, Num Lock and Scroll Lock, so that the key works whatever lock is on. It fails (FALSE)
// with:
// - ERROR_HOTKEY_ALREADY_REGISTERED: the window (or the thread, window null) has a key of
//   that id already, a key of this process has the same combination, or another X client
//   holds the combination (BadAccess, caught before the call returns; nothing stays grabbed);
// - ERROR_INVALID_WINDOW_HANDLE: window is neither null nor a window;
// - ERROR_INVALID_PARAMETER: the virtual key is 0 (no key: nothing is grabbed, since
//   keycode 0 would be AnyKey, the whole keyboard), has no keysym in the table or no key on
//   the keyboard;
// - ERROR_NOT_READY: there is no X server or no wx application (no loop reads the keys).
// A press of the key posts WM_HOTKEY to the window (the thread's queue for null) with the id
// as wParam and MAKELPARAM(modifiers, virtual key) as lParam, from the program's loop. A
// key held down gives one WM_HOTKEY: the keyboard's autorepeat does not give more.
// UnregisterHotKey releases the grabs; ERROR_HOTKEY_NOT_REGISTERED for an unknown id.
// GUI thread only.
#pragma once

#include "platform/win32/headless/Keyboard.h"
#include "platform/win32/headless/WinTypes.h"

constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED = 1419;
constexpr UINT MOD_NOREPEAT = 0x4000;

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);

namespace snap
{
// The X keysym of a virtual key (letters as their lower-case keysym); 0 for a code the
// table does not know.
unsigned long KeysymFromVirtualKey(UINT virtualKey);
// The virtual key of a keysym (either case of a letter); 0 for a keysym the table does not
// know.
UINT VirtualKeyFromKeysym(unsigned long keysym);
} // namespace snap
