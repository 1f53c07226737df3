// CTrackMenu: the holder of the notification-area window's popup menus (two places, index 0
// and 1, each with an owns flag: an owned menu is destroyed when replaced and at the end),
// and TranslateMenu, which puts a menu's texts into the user's language.
//
// Failures set the thread's last error and give false: an index above 1 E_INVALIDARG, an
// owner that is not a window ERROR_INVALID_WINDOW_HANDLE, a handle that is not a menu
// ERROR_INVALID_MENU_HANDLE, a menu resource without a submenu E_FAIL, Track without a menu
// or an owner error 1. GUI thread only.
#pragma once

#include "framework/Translator.h"

#include "platform/win32/display/Menu.h"
#include "platform/win32/headless/CString.h"

#include <functional>

class CTrackMenu
{
public:
    CTrackMenu() = default;
    virtual ~CTrackMenu();
    CTrackMenu(const CTrackMenu&) = delete;
    CTrackMenu& operator=(const CTrackMenu&) = delete;

    bool SetOwner(HWND owner);
    // A null menu empties the place.
    bool SetMenu(UINT index, HMENU menu, bool owns);
    // The first submenu of the menu resource, detached from it and owned.
    bool LoadMenu(UINT index, HMODULE module, UINT resourceId);
    // Shows the menu at the point of the screen; the command chosen reaches the owner as
    // WM_COMMAND.
    bool Track(UINT index, POINT at);
    bool CheckRadioItem(UINT index, UINT first, UINT last, UINT id);
    // Both places' menus through TranslateMenu with the translator given.
    void TranslateAll(const snap::Translator& translate);

    HMENU GetMenu(UINT index) const { return index <= 1 ? m_menus[index] : nullptr; }
    HWND GetOwner() const { return m_owner; }

private:
    HWND m_owner = nullptr;
    HMENU m_menus[2] = {nullptr, nullptr};
    bool m_owns[2] = {false, false};
};

// Every non-empty text of the menu and its submenus replaced by its translation (separators
// skipped; ids, popups and check marks kept).
void TranslateMenu(HMENU menu, const std::function<CString(const CString& item)>& translate);
