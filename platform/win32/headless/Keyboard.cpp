/*
 * Turns a virtual-key code and its extended flag into the English name of the key.
 * GetVirtualKeyName tries the navigation keys first, then the ranges whose names can be computed,
 * then the fixed names. The lookups give null for a code they do not know, which passes it on to
 * the next step; a code nobody knows ends as an empty string.
 */
#include "platform/win32/headless/Keyboard.h"

namespace snap
{
namespace
{
// The navigation cluster and the number pad without Num Lock send the same codes, and only the
// extended flag tells them apart: VK_HOME is "Home" with it and "Num 7" without.
const wchar_t* NavigationName(UINT vk, bool extended)
{
    struct Pair
    {
        UINT vk;
        const wchar_t* extended;
        const wchar_t* numberPad;
    };
    static constexpr Pair kNavigation[] = {
        {VK_PRIOR, L"Page Up", L"Num 9"}, {VK_NEXT, L"Page Down", L"Num 3"},
        {VK_END, L"End", L"Num 1"},       {VK_HOME, L"Home", L"Num 7"},
        {VK_LEFT, L"Left", L"Num 4"},     {VK_UP, L"Up", L"Num 8"},
        {VK_RIGHT, L"Right", L"Num 6"},   {VK_DOWN, L"Down", L"Num 2"},
        {VK_INSERT, L"Insert", L"Num 0"}, {VK_DELETE, L"Delete", L"Num Del"},
    };
    for (const Pair& p : kNavigation)
        if (p.vk == vk)
            return extended ? p.extended : p.numberPad;
    return nullptr;
}

const wchar_t* FixedName(UINT vk)
{
    switch (vk)
    {
    case VK_BACK:
        return L"Backspace";
    case VK_TAB:
        return L"Tab";
    // The 5 of the number pad sends this code while Num Lock is off.
    case VK_CLEAR:
        return L"Num 5";
    case VK_RETURN:
        return L"Enter";
    case VK_SHIFT:
        return L"Shift";
    case VK_CONTROL:
        return L"Ctrl";
    case VK_MENU:
        return L"Alt";
    case VK_PAUSE:
        return L"Pause";
    case VK_CAPITAL:
        return L"Caps Lock";
    case VK_ESCAPE:
        return L"Esc";
    case VK_SPACE:
        return L"Space";
    case VK_SNAPSHOT:
        return L"Prnt Scrn";
    case VK_LWIN:
        return L"Left Windows";
    case VK_RWIN:
        return L"Right Windows";
    case VK_APPS:
        return L"Application";
    case VK_MULTIPLY:
        return L"Num *";
    case VK_ADD:
        return L"Num +";
    case VK_SUBTRACT:
        return L"Num -";
    case VK_DECIMAL:
        return L"Num Del";
    case VK_DIVIDE:
        return L"Num /";
    case VK_NUMLOCK:
        return L"Num Lock";
    case VK_SCROLL:
        return L"Scroll Lock";
    // The VK_OEM names from here on are the characters of the US layout, whatever layout is
    // active.
    case VK_OEM_1:
        return L";";
    case VK_OEM_PLUS:
        return L"=";
    case VK_OEM_COMMA:
        return L",";
    case VK_OEM_MINUS:
        return L"-";
    case VK_OEM_PERIOD:
        return L".";
    case VK_OEM_2:
        return L"/";
    case VK_OEM_3:
        return L"`";
    case VK_OEM_4:
        return L"[";
    case VK_OEM_5:
    case VK_OEM_102:
        return L"\\";
    case VK_OEM_6:
        return L"]";
    case VK_OEM_7:
        return L"'";
    default:
        return nullptr;
    }
}
} // namespace

std::wstring GetVirtualKeyName(UINT vk, bool extended)
{
    if (const wchar_t* name = NavigationName(vk, extended))
        return name;
    // Digit and letter codes equal their upper-case characters. Lower-case letters must stay out
    // of the test: 0x61 is 'a' but also VK_NUMPAD1.
    if ((vk >= L'0' && vk <= L'9') || (vk >= L'A' && vk <= L'Z'))
        return std::wstring(1, static_cast<wchar_t>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9)
        return L"Num " + std::to_wstring(vk - VK_NUMPAD0);
    // VK_F5 is VK_F1 + 4, so the 1 added gives "F5".
    if (vk >= VK_F1 && vk <= VK_F24)
        return L"F" + std::to_wstring(vk - VK_F1 + 1);
    // Has to come before FixedName, which would answer "Enter" for both Enter keys.
    if (vk == VK_RETURN && extended)
        return L"Num Enter";
    if (const wchar_t* name = FixedName(vk))
        return name;
    return std::wstring();
}
} // namespace snap
