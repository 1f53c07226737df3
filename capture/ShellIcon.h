// CShellIcon: one icon in the desktop's notification area (Shell_NotifyIconW, NotifyIcon.h)
// as a small state machine over add, modify and delete.
//
// State: the icon data (window, id, flags, callback message, icon handle, tip of at most 127
// characters; at the start all zero, cbSize 936 and id -1), whether the icon is shown,
// whether every setter updates the notification area at once (auto-update, on at the
// start), and whether the icon handle is owned (destroyed with DestroyIcon when replaced or
// at the end; owned at the start). The icon counts as created when it has a window and an
// id other than -1.
// - Add: when not shown and the flags hold NIF_ICON, NIM_ADD; the icon counts as shown then
//   even when the tray refused it (no tray runs): the next "TaskbarCreated" repairs that
//   through Modify and Add. False otherwise.
// - Remove: when shown and created, NIM_DELETE; false otherwise.
// - Modify: when shown, created and the flags are not 0, NIM_MODIFY; a refusal marks the icon
//   not shown and gives false.
// - Update: Add when not shown, Remove when shown without an icon handle, else Modify (false
//   for flags 0).
// The destructor removes the icon and destroys an owned icon handle. GUI thread only.
#pragma once

#include "platform/win32/display/NotifyIcon.h"

class CShellIcon
{
public:
    static constexpr UINT kNoId = static_cast<UINT>(-1);

    CShellIcon();
    virtual ~CShellIcon();
    CShellIcon(const CShellIcon&) = delete;
    CShellIcon& operator=(const CShellIcon&) = delete;

    bool Add();
    bool Remove();
    bool Modify();
    bool Update();

    // A handle of -1 counts as none.
    void SetIcon(HICON icon, bool owns);
    // The 16x16 icon resource (with LR_LOADTRANSPARENT on Windows XP and Vista); false when
    // it cannot be loaded, the current icon then kept.
    bool LoadIcon(HMODULE module, UINT resourceId);
    bool SetWindow(HWND window);
    bool SetId(UINT id);
    void SetCallbackMessage(UINT message);
    // Null counts as the empty text; longer texts are cut at 127 characters.
    void SetTip(LPCWSTR text);
    void SetAutoUpdate(bool autoUpdate) { m_autoUpdate = autoUpdate; }

    bool IsShown() const { return m_shown; }
    bool IsCreated() const { return m_data.hWnd && m_data.uID != kNoId; }
    const NOTIFYICONDATAW& GetData() const { return m_data; }

private:
    void Reset();

    NOTIFYICONDATAW m_data{};
    bool m_shown = false;
    bool m_autoUpdate = true;
    bool m_ownsIcon = true;
};
