// CShellIconWND: the application's hidden main window "SnapcrestShellIconWND", found by title
// from our other processes. What it does so far:
// - the tray callback (WM_APP + 1, wParam 128): WM_LBUTTONDBLCLK shows the toolbar in front;
// - the private message 0x5F4 shows the toolbar;
// - WM_COPYDATA with wParam 0x8002: the hand-over block of a second start (HandOverBlock.h),
//   its text handed to the toolbar's OpenImageFiles; TRUE. Other WM_COPYDATA: default handling;
// - WM_HOTKEY goes to the application's hot-key handler;
// - every message of the loop is shown to the toolbar's message hook (PreTranslateMessage).
// The notification-area icon, its menu and the daily clean-up timer come with the tray.
// GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"

class CCaptureToolApp;

constexpr UINT kTrayCallbackMessage = WM_APP + 1;
constexpr WPARAM kTrayIconId = 128;
constexpr UINT kShowToolbarMessage = 0x5F4;

class CShellIconWND : public CWnd
{
public:
    explicit CShellIconWND(CCaptureToolApp& app) : m_app(app) {}

    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT OnTrayCallback(WPARAM wParam, LPARAM lParam);
    LRESULT OnShowToolbar(WPARAM wParam, LPARAM lParam);
    LRESULT OnCopyData(WPARAM wParam, LPARAM lParam);
    LRESULT OnHotKeyMessage(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    CCaptureToolApp& m_app;
};
