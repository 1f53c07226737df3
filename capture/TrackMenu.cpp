/*
 * Keeps up to two popup menus, shows them for an owner window and translates their texts in place.
 * SetMenu is the one way into a place, also for LoadMenu and the destructor, so the owns flag is
 * honoured there alone. Track needs both SetOwner and a menu first.
 */
#include "capture/TrackMenu.h"

#include "platform/win32/display/Window.h"

#include <vector>

namespace
{
constexpr int kMaxMenuText = 1024;

bool BadIndex(UINT index)
{
    if (index <= 1)
        return false;
    SetLastError(static_cast<DWORD>(E_INVALIDARG));
    return true;
}
} // namespace

CTrackMenu::~CTrackMenu()
{
    // Putting null in a place destroys the menu it held if that was owned; a borrowed one is left
    // to its owner.
    SetMenu(0, nullptr, false);
    SetMenu(1, nullptr, false);
}

bool CTrackMenu::SetOwner(HWND owner)
{
    if (owner == m_owner)
        return true;
    if (!IsWindow(owner))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    m_owner = owner;
    return true;
}

bool CTrackMenu::SetMenu(UINT index, HMENU menu, bool owns)
{
    if (BadIndex(index))
        return false;
    if (menu && !IsMenu(menu))
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    // Must come before the destruction below, which would otherwise destroy the very handle about
    // to be stored. The owns flag keeps its earlier value here.
    if (menu == m_menus[index])
        return true;
    if (m_menus[index] && m_owns[index])
        DestroyMenu(m_menus[index]);
    m_menus[index] = menu;
    m_owns[index] = owns;
    return true;
}

bool CTrackMenu::LoadMenu(UINT index, HMODULE module, UINT resourceId)
{
    if (BadIndex(index))
        return false;
    const HMENU outer = LoadMenuW(module, MAKEINTRESOURCEW(static_cast<WORD>(resourceId)));
    if (!outer)
        return false;
    const HMENU sub = GetSubMenu(outer, 0);
    if (!sub)
    {
        DestroyMenu(outer);
        SetLastError(static_cast<DWORD>(E_FAIL));
        return false;
    }
    // DestroyMenu takes submenus with it, so the popup is detached first; RemoveMenu leaves its
    // handle valid.
    RemoveMenu(outer, 0, MF_BYPOSITION);
    DestroyMenu(outer);
    return SetMenu(index, sub, true);
}

bool CTrackMenu::Track(UINT index, POINT at)
{
    if (BadIndex(index))
        return false;
    if (!m_menus[index] || !m_owner)
    {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    // Without the owner in the foreground, the menu would stay open when the user clicks outside
    // it.
    SetForegroundWindow(m_owner);
    // TPM_RETURNCMD is not passed, so the result does not tell which command was chosen.
    return TrackPopupMenu(m_menus[index], 0, at.x, at.y, 0, m_owner, nullptr) != FALSE;
}

bool CTrackMenu::CheckRadioItem(UINT index, UINT first, UINT last, UINT id)
{
    if (BadIndex(index))
        return false;
    if (!IsMenu(m_menus[index]))
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    // Checks id and clears the others of the range: with 132, 137 and 133, only 133 stays marked.
    return CheckMenuRadioItem(m_menus[index], first, last, id, MF_BYCOMMAND) != FALSE;
}

void CTrackMenu::TranslateAll(const snap::Translator& translate)
{
    // The texts are overwritten, so a second call would hand the translator texts already
    // translated.
    for (HMENU menu : m_menus)
        if (menu)
            TranslateMenu(menu, [&translate](const CString& item) { return translate(item); });
}

void TranslateMenu(HMENU menu, const std::function<CString(const CString& item)>& translate)
{
    // For an invalid menu the count is -1, and the loop does not run.
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position)
    {
        const UINT p = static_cast<UINT>(position);
        const UINT state = GetMenuState(menu, p, MF_BYPOSITION);
        if (state == static_cast<UINT>(-1) || (state & MF_SEPARATOR))
            continue;
        std::vector<wchar_t> buffer(kMaxMenuText + 1, L'\0');
        const int length = GetMenuStringW(menu, p, buffer.data(), kMaxMenuText, MF_BYPOSITION);
        const HMENU sub = GetSubMenu(menu, position);
        if (length > 0)
        {
            const CString text = translate(CString(buffer.data()));
            const UINT kept = state & (MF_CHECKED | MFT_RADIOCHECK | MF_GRAYED | MF_DISABLED);
            // A popup is named by its submenu's handle, since GetMenuItemID has no command id for
            // it.
            if (sub)
                ModifyMenuW(menu, p, MF_BYPOSITION | MF_POPUP | kept, reinterpret_cast<UINT_PTR>(sub), text);
            else
                ModifyMenuW(menu, p, MF_BYPOSITION | MF_STRING | kept, GetMenuItemID(menu, position), text);
        }
        // Outside the length test, so that a popup without a text of its own still has its items
        // translated.
        if (sub)
            TranslateMenu(sub, translate);
    }
}
