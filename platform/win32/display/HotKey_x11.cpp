/*
 * Turns global hot keys into passive key grabs on the X root window and key events back into
 * WM_HOTKEY messages. Registering translates the virtual key to a keysym and then a keycode, grabs
 * it under each lock-key combination and records it in g_keys; the event handler searches that
 * list when a key event arrives and posts the message. Unregistering drops the record and its
 * grabs. The two keysym conversions share one table and the same computed ranges, and stand apart
 * from the grab state.
 */
#include "platform/win32/display/HotKey.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/x11/detail/X11Display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <vector>

namespace
{
struct KeyPair
{
    UINT vk;
    KeySym keysym;
};

// Keys whose keysym is not a run of its own (letters, digits, F keys and the number pad are
// computed below).
constexpr KeyPair kKeys[] = {
    {VK_BACK, XK_BackSpace},
    {VK_TAB, XK_Tab},
    {VK_CLEAR, XK_KP_Begin},
    {VK_RETURN, XK_Return},
    {VK_PAUSE, XK_Pause},
    {VK_CAPITAL, XK_Caps_Lock},
    {VK_ESCAPE, XK_Escape},
    {VK_SPACE, XK_space},
    {VK_PRIOR, XK_Prior},
    {VK_NEXT, XK_Next},
    {VK_END, XK_End},
    {VK_HOME, XK_Home},
    {VK_LEFT, XK_Left},
    {VK_UP, XK_Up},
    {VK_RIGHT, XK_Right},
    {VK_DOWN, XK_Down},
    {VK_SNAPSHOT, XK_Print},
    {VK_INSERT, XK_Insert},
    {VK_DELETE, XK_Delete},
    {VK_LWIN, XK_Super_L},
    {VK_RWIN, XK_Super_R},
    {VK_APPS, XK_Menu},
    {VK_MULTIPLY, XK_KP_Multiply},
    {VK_ADD, XK_KP_Add},
    {VK_SEPARATOR, XK_KP_Separator},
    {VK_SUBTRACT, XK_KP_Subtract},
    {VK_DECIMAL, XK_KP_Decimal},
    {VK_DIVIDE, XK_KP_Divide},
    {VK_NUMLOCK, XK_Num_Lock},
    {VK_SCROLL, XK_Scroll_Lock},
    {VK_OEM_1, XK_semicolon},
    {VK_OEM_PLUS, XK_equal},
    {VK_OEM_COMMA, XK_comma},
    {VK_OEM_MINUS, XK_minus},
    {VK_OEM_PERIOD, XK_period},
    {VK_OEM_2, XK_slash},
    {VK_OEM_3, XK_grave},
    {VK_OEM_4, XK_bracketleft},
    {VK_OEM_5, XK_backslash},
    {VK_OEM_6, XK_bracketright},
    {VK_OEM_7, XK_apostrophe},
    {VK_OEM_102, XK_less},
};

// One granted combination. The mask is the X form of modifiers and is what events are compared
// with, while modifiers and vk are kept to fill the message.
struct HotKey
{
    HWND window;
    int id;
    UINT modifiers;
    UINT vk;
    KeyCode keycode;
    unsigned int mask;
    // Set by the first matching press and cleared by the release of the keycode, so one hold posts
    // one message.
    bool down = false;
};

std::vector<HotKey> g_keys;
// Stays 0 until the first successful registration; from then on one handler serves every key in
// g_keys.
int g_handler = 0;

// Bits without an X counterpart here are dropped. MOD_CONTROL with MOD_SHIFT gives ControlMask |
// ShiftMask, 4 | 1 = 5.
unsigned int MaskOf(UINT modifiers)
{
    unsigned int mask = 0;
    if (modifiers & MOD_ALT)
        mask |= Mod1Mask;
    if (modifiers & MOD_CONTROL)
        mask |= ControlMask;
    if (modifiers & MOD_SHIFT)
        mask |= ShiftMask;
    if (modifiers & MOD_WIN)
        mask |= Mod4Mask;
    return mask;
}

// The modifiers a hot key can ask for. Event state is cut down to these before comparing, so lock
// keys and pressed mouse buttons do not spoil a match.
constexpr unsigned int kModifierBits = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// The modifier bit that a lock key sets, from the server's modifier map; 0 when none.
unsigned int ModifierOfKey(Display* display, KeySym keysym)
{
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned int mask = 0;
    // The map is eight rows of max_keypermod keycodes, and the row number is the modifier's bit: a
    // key found in row 4 gives 1 << 4 = 16, Mod2Mask. Unused slots hold 0, so a keysym without a
    // keycode must not be searched for.
    if (map && code)
        for (int modifier = 0; modifier < 8 && !mask; ++modifier)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[modifier * map->max_keypermod + k] == code)
                    mask = 1u << modifier;
    if (map)
        XFreeModifiermap(map);
    return mask;
}

// Every combination of the lock modifiers, without repeats.
std::vector<unsigned int> LockVariants(Display* display)
{
    const unsigned int locks[] = {LockMask, ModifierOfKey(display, XK_Num_Lock),
                                  ModifierOfKey(display, XK_Scroll_Lock)};
    std::vector<unsigned int> variants;
    for (unsigned int bits = 0; bits < 8; ++bits)
    {
        unsigned int mask = 0;
        // A lock that shares a bit with a real modifier adds nothing, or the grab would demand a
        // modifier nobody asked for. With Caps Lock on 2, Num Lock on 16 and no Scroll Lock, the
        // eight rounds leave 0, 2, 16 and 18.
        for (int i = 0; i < 3; ++i)
            if (bits & (1u << i))
                mask |= locks[i] & ~kModifierBits;
        bool seen = false;
        for (unsigned int v : variants)
            seen = seen || v == mask;
        if (!seen)
            variants.push_back(mask);
    }
    return variants;
}

// Also fits a half-granted key: XUngrabKey leaves combinations this client does not hold alone.
void Ungrab(Display* display, const HotKey& key)
{
    for (unsigned int lock : LockVariants(display))
        XUngrabKey(display, key.keycode, key.mask | lock, DefaultRootWindow(display));
}

void OnEvent(const XEvent& event)
{
    if (event.type != KeyPress && event.type != KeyRelease)
        return;
    const unsigned int state = event.xkey.state & kModifierBits;
    for (HotKey& key : g_keys)
    {
        if (key.keycode != event.xkey.keycode)
            continue;
        if (event.type == KeyRelease)
        {
            // The modifiers are not compared on release, since the user may let go of Ctrl before
            // the letter. The loop goes on because several hot keys can share a keycode.
            key.down = false;
            continue;
        }
        if (key.mask != state)
            continue;
        // Repeats of a key held down come as presses without releases (detectable
        // autorepeat): only the first one counts.
        if (key.down)
            return;
        key.down = true;
        // For Ctrl+Shift+A the modifiers are 2 | 4 = 6 and the key is 0x41, so lParam is
        // 0x00410006.
        PostMessageW(key.window, WM_HOTKEY, static_cast<WPARAM>(key.id),
                     MAKELPARAM(static_cast<WORD>(key.modifiers), static_cast<WORD>(key.vk)));
        return;
    }
}
} // namespace

namespace snap
{
// The computed ranges are offsets into consecutive keysyms: 'C' is XK_a + 2, XK_c.
unsigned long KeysymFromVirtualKey(UINT vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return XK_a + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return XK_0 + (vk - '0');
    if (vk >= VK_F1 && vk <= VK_F24)
        return XK_F1 + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return XK_KP_0 + (vk - VK_NUMPAD0);
    for (const KeyPair& pair : kKeys)
        if (pair.vk == vk)
            return pair.keysym;
    return 0;
}

// Inverse of KeysymFromVirtualKey, except that upper-case letters are accepted too: XK_C and XK_c
// both give 'C'.
UINT VirtualKeyFromKeysym(unsigned long keysym)
{
    if (keysym >= XK_a && keysym <= XK_z)
        return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return static_cast<UINT>('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<UINT>('0' + (keysym - XK_0));
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
    for (const KeyPair& pair : kKeys)
        if (pair.keysym == keysym)
            return pair.vk;
    return 0;
}
} // namespace snap

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey)
{
    if (window && !IsWindow(window))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Keycode 0 is AnyKey to XGrabKey: "no key" must never reach it.
    if (virtualKey == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Removed before anything is stored, so the flag never shows up in the message's lParam.
    modifiers &= ~MOD_NOREPEAT;
    const unsigned int mask = MaskOf(modifiers);
    // Combinations are compared by X mask, because that is what the grabs and OnEvent tell apart.
    for (const HotKey& key : g_keys)
        if ((key.window == window && key.id == id) || (key.vk == virtualKey && key.mask == mask))
        {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    const KeySym keysym = snap::KeysymFromVirtualKey(virtualKey);
    if (!keysym)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Display* display = snap::x11::Connection();
    if (!display || !snap::detail::WatchConnection())
    {
        SetLastError(ERROR_NOT_READY);
        return FALSE;
    }
    // The keycode stays 0 until the lambda below looks it up on the connection.
    HotKey key{window, id, modifiers, virtualKey, 0, mask};
    bool granted = false;
    const int error = snap::x11::TrapErrors(
        [&](Display* d)
        {
            key.keycode = XKeysymToKeycode(d, keysym);
            // Leaves granted false, which tells a key missing from the keyboard apart from a grab
            // the server refused.
            if (key.keycode == 0)
                return;
            // Asked for once per process. OnEvent relies on a held key repeating as presses
            // without releases; a release between repeats would clear down and post again.
            static bool autorepeatSet = false;
            if (!autorepeatSet)
            {
                Bool supported = False;
                XkbSetDetectableAutoRepeat(d, True, &supported);
                autorepeatSet = true;
            }
            // Asynchronous modes keep keyboard and pointer events flowing during the grab, so no
            // XAllowEvents call is needed.
            for (unsigned int lock : LockVariants(d))
                XGrabKey(d, key.keycode, mask | lock, DefaultRootWindow(d), False, GrabModeAsync,
                         GrabModeAsync);
            granted = true;
        });
    if (!granted)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (error)
    {
        // Another client holds one of the combinations: give back the ones granted.
        snap::x11::TrapErrors([&](Display* d) { Ungrab(d, key); });
        SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
        return FALSE;
    }
    if (!g_handler)
        g_handler = snap::x11::AddEventHandler(OnEvent);
    // Recorded only once all grabs are granted, so a failed registration leaves no entry behind.
    g_keys.push_back(key);
    return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id)
{
    for (auto it = g_keys.begin(); it != g_keys.end(); ++it)
    {
        if (it->window != window || it->id != id)
            continue;
        // Copied first, since erase invalidates the iterator and Ungrab still needs the keycode
        // and mask.
        const HotKey key = *it;
        g_keys.erase(it);
        snap::x11::TrapErrors([&](Display* d) { Ungrab(d, key); });
        return TRUE;
    }
    SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
    return FALSE;
}
