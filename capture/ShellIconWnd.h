// CShellIconWND: the application's hidden main window "SnapcrestShellIconWND" (found by title
// from our other processes), owner of the notification-area icon and its popup menu.
//
// - WM_CREATE: the icon (id 128, callback WM_APP + 1, resource 169; 128 on Windows XP and
//   Vista) with the product name as its tip, the double-click time, and the daily clean-up
//   timer 12345 (day-old temporary files).
// - The icon's callback (wParam 128): a button-down clears the double-click flag, a double
//   click sets it, a release opens the toolbar (private message 0x5F4, posted) when the flag
//   is set or the previous release was within the double-click time (IsSecondClickInTime);
//   a right-button release shows the menu: resource 130's first popup, translated with the
//   application's translator, with the run-time value "CaptureMode" (133 when unset)
//   radio-checked among the commands 132-137.
// - Menu commands 131-142: 132, 133, 135-137 set "CaptureMode"; 139 the options dialog; 141
//   the toolbar; 142 ends the program (WM_QUIT); the others nothing.
// - "TaskbarCreated" (a new tray) adds the icon again.
// - WM_QUERYENDSESSION saves the collection ("ImageCache.bin") and answers TRUE.
// - WM_COPYDATA with wParam 0x8002: the hand-over block of a second start (HandOverBlock.h),
//   its text handed to the toolbar's OpenImageFiles; TRUE.
// - WM_HOTKEY goes to the application's hot-key handler first.
// - Every message of the loop is shown to the toolbar's message hook (PreTranslateMessage).
// GUI thread only.
#pragma once

#include "capture/ShellIcon.h"
#include "capture/TrackMenu.h"

#include "platform/mfc/Wnd.h"
#include "platform/win32/headless/Time.h"

class CCaptureToolApp;

constexpr UINT kTrayCallbackMessage = WM_APP + 1;
constexpr WPARAM kTrayIconId = 128;
constexpr UINT kShowToolbarMessage = 0x5F4;
constexpr UINT kTrayMenuResource = 130;
constexpr UINT_PTR kCleanUpTimer = 12345;
constexpr UINT kCleanUpPeriodMs = 86400000;

// Whether a release at now counts as the second click after one at previous: the same year,
// month, day, hour and minute, and fewer than doubleClickMs milliseconds between them
// counted from the seconds and milliseconds.
bool IsSecondClickInTime(const SYSTEMTIME& previous, const SYSTEMTIME& now, UINT doubleClickMs);

class CShellIconWND : public CWnd
{
public:
    explicit CShellIconWND(CCaptureToolApp& app);

    BOOL PreTranslateMessage(MSG* msg) override;

    // The icon in the notification area: whether it was shown before; whether it is now.
    bool RemoveIcon() { return m_icon.Remove(); }
    bool AddIcon() { return m_icon.Add(); }
    bool IsIconShown() const { return m_icon.IsShown(); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int OnCreate(CREATESTRUCTW* create);
    void OnMenuCommand(UINT id);
    LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenMainWindow(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR id);
    LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);

    void OnLButtonUp();
    void ShowTrayMenu();

    DECLARE_MESSAGE_MAP()

private:
    LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);

    CCaptureToolApp& m_app;
    CShellIcon m_icon;
    CTrackMenu m_menu;
    SYSTEMTIME m_lastRelease{};
    UINT m_doubleClickTime = 0;
    UINT_PTR m_timerId = 0;
    bool m_doubleClick = false;
};
