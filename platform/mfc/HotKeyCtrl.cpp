/*
 * Wraps a hot-key field, packing the key and its modifiers into one word for the control and
 * splitting them again when reading.
 */
#include "platform/mfc/HotKeyCtrl.h"

BOOL CHotKeyCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControlWindow(HOTKEY_CLASSW, L"", style, rect, parent, id);
}

void CHotKeyCtrl::SetHotKey(WORD virtualKey, WORD modifiers)
{
    ::SendMessageW(m_hWnd, HKM_SETHOTKEY,
                   MAKEWORD(static_cast<BYTE>(virtualKey), static_cast<BYTE>(modifiers)), 0);
}

DWORD CHotKeyCtrl::GetHotKey() const
{
    return m_hWnd ? static_cast<DWORD>(::SendMessageW(m_hWnd, HKM_GETHOTKEY, 0, 0)) : 0;
}

void CHotKeyCtrl::GetHotKey(WORD& virtualKey, WORD& modifiers) const
{
    const DWORD both = GetHotKey();
    // For 0x0341 the key is 0x41 and the modifiers are 0x03.
    virtualKey = LOBYTE(both);
    modifiers = HIBYTE(both);
}
