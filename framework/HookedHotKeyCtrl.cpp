#include "framework/HookedHotKeyCtrl.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/Input.h"

BEGIN_MESSAGE_MAP(CHookedHotKeyCtrl, CBaseHotKeyCtrl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_KEYUP, &CHookedHotKeyCtrl::OnKeyUp)
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CHookedHotKeyCtrl::PreSubclassWindow()
{
    CBaseHotKeyCtrl::PreSubclassWindow();
    m_timer = SetTimer(kPollTimer, kPollMs, nullptr);
}

int CHookedHotKeyCtrl::OnCreate(CREATESTRUCTW* create)
{
    const int result = CBaseHotKeyCtrl::OnCreate(create);
    if (result != -1)
        m_timer = SetTimer(kPollTimer, kPollMs, nullptr);
    return result;
}

void CHookedHotKeyCtrl::OnDestroy()
{
    if (m_timer)
        KillTimer(m_timer);
    m_timer = 0;
    CBaseHotKeyCtrl::OnDestroy();
}

void CHookedHotKeyCtrl::CheckPrintScreen()
{
    // The key state here is the whole display's, not the thread's input as on Windows: only
    // the field being edited takes the key, not every field of the dialog, nor a press meant
    // for another program.
    if (GetFocus() == this && GetKeyState(VK_SNAPSHOT) < 0)
        SetHotKeyChecked(VK_SNAPSHOT, HeldModifiers());
}

void CHookedHotKeyCtrl::OnTimer(UINT_PTR id)
{
    if (id == kPollTimer)
        CheckPrintScreen();
    else
        CBaseHotKeyCtrl::OnTimer(id);
}

LRESULT CHookedHotKeyCtrl::OnKeyUp(WPARAM virtualKey, LPARAM)
{
    CheckPrintScreen();
    if (virtualKey == VK_SNAPSHOT)
        OnPrintScreen();
    return Default();
}

void CHookedHotKeyCtrl::OnSetFocus(CWnd* previous)
{
    UnregisterCombination();
    CBaseHotKeyCtrl::OnSetFocus(previous);
}

void CHookedHotKeyCtrl::OnKillFocus(CWnd* next)
{
    RegisterCombination(HotKeyFlagsToMod(m_modifiers), m_virtualKey);
    CBaseHotKeyCtrl::OnKillFocus(next);
}
