/*
 * Puts a hot-key control into a placeholder window and ties it to one stored option. Key messages
 * go through the control's default handling first, then OnChange takes up the result and the field
 * is redrawn. m_keyDown and m_focused steer what GetShownCombination reports. Focus switches the
 * registration: gaining it unregisters the combination, losing it registers the current one.
 */
#include "framework/wxHotKeyCtrl.h"

#include "framework/HotKeyText.h"
#include "platform/win32/display/Caret.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/CaughtException.h"

BEGIN_MESSAGE_MAP(wxHotKeyCtrl, CBaseHotKeyCtrl)
ON_MESSAGE(WM_KEYDOWN, &wxHotKeyCtrl::OnKeyDown)
ON_MESSAGE(WM_KEYUP, &wxHotKeyCtrl::OnKeyUp)
ON_MESSAGE(WM_SYSKEYDOWN, &wxHotKeyCtrl::OnSysKeyDown)
ON_MESSAGE(WM_SYSKEYUP, &wxHotKeyCtrl::OnKeyUp)
ON_WM_KILLFOCUS()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

wxHotKeyCtrl::wxHotKeyCtrl(HWND placeholder, LPCWSTR optionName, IHotKeyStore& store,
                           const snap::Translator& translate)
    : CBaseHotKeyCtrl(translate), m_store(store), m_optionName(optionName ? optionName : L"")
{
    RECT frame{};
    RECT size{0, 0, 160, 24};
    // The window rectangle is in screen coordinates, so only its width and height are used, at
    // origin 0, 0 of the placeholder.
    if (::GetWindowRect(placeholder, &frame))
        size = RECT{0, 0, frame.right - frame.left, frame.bottom - frame.top};
    if (CreateControlWindow(HOTKEY_CLASSW, L"", WS_CHILD | WS_TABSTOP | WS_BORDER, size,
                            CWnd::FromHandle(placeholder), static_cast<UINT>(-1)))
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    LoadHotKey();
}

wxHotKeyCtrl::~wxHotKeyCtrl()
{
    UnregisterHotKey();
}

void wxHotKeyCtrl::LoadHotKey()
{
    m_storedText = m_store.ReadHotKey(m_optionName);
    UINT modifiers = 0, key = 0;
    // A text that does not parse leaves the combination as it was. The conversion is needed
    // because Windows numbers the modifiers differently: Ctrl + Shift is 6 in MOD_ bits but 3 in
    // the control's HOTKEYF_ bits.
    if (ParseHotKeyText(m_storedText, modifiers, key))
        SetHotKeyChecked(static_cast<WORD>(key), ModToHotKeyFlags(modifiers));
}

void wxHotKeyCtrl::SaveHotKey()
{
    WORD key = 0, flags = 0;
    GetHotKey(key, flags);
    m_store.WriteHotKey(m_optionName, FormatHotKeyText(HotKeyFlagsToMod(flags), key));
    UnregisterHotKey();
}

void wxHotKeyCtrl::UnregisterHotKey()
{
    try
    {
        UnregisterCombination();
    }
    catch (...)
    {
        // Also run by the destructor: nothing may leave it.
        snap::LogCaughtException(L"Hot-key field");
    }
}

void wxHotKeyCtrl::Redraw()
{
    if (m_hWnd)
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

LRESULT wxHotKeyCtrl::OnKeyDown(WPARAM virtualKey, LPARAM)
{
    // Cleared before the redraw, because GetShownCombination falls back to these two values and
    // would otherwise show the old combination again.
    if (virtualKey == VK_DELETE || virtualKey == VK_SPACE)
    {
        m_virtualKey = 0;
        m_modifiers = 0;
    }
    m_keyDown = true;
    const LRESULT result = Default();
    OnChange();
    Redraw();
    return result;
}

LRESULT wxHotKeyCtrl::OnSysKeyDown(WPARAM, LPARAM)
{
    m_keyDown = true;
    LRESULT result = 0;
    try
    {
        result = Default();
        OnChange();
        Redraw();
    }
    catch (...)
    {
        // A message handler of the event loop: the key stays unanswered.
        snap::LogCaughtException(L"Hot-key field");
    }
    return result;
}

LRESULT wxHotKeyCtrl::OnKeyUp(WPARAM virtualKey, LPARAM)
{
    m_keyDown = false;
    // Windows sends a window no key-down message for Print Screen, so its release is the moment to
    // take it.
    if (virtualKey == VK_SNAPSHOT)
        OnPrintScreen();
    Redraw();
    return Default();
}

void wxHotKeyCtrl::OnSetFocus(CWnd* previous)
{
    m_focused = true;
    CBaseHotKeyCtrl::OnSetFocus(previous);
    // A registered combination would arrive as a hot key instead of as key presses, and could not
    // be typed into the field.
    UnregisterCombination();
}

void wxHotKeyCtrl::OnKillFocus(CWnd* next)
{
    // Cleared before the redraw so that the field is drawn in its normal font again.
    m_focused = false;
    Redraw();
    RegisterCombination(HotKeyFlagsToMod(m_modifiers), m_virtualKey);
    CBaseHotKeyCtrl::OnKillFocus(next);
}

void wxHotKeyCtrl::GetShownCombination(WORD& virtualKey, WORD& flags, int& stockFont)
{
    GetHotKey(virtualKey, flags);
    // Holding Ctrl alone gives key 0 with the Ctrl flag while m_keyDown is set, so the modifier is
    // shown. After the release m_keyDown is false and the kept combination returns.
    if (virtualKey == 0 && (flags == 0 || !m_keyDown))
    {
        virtualKey = m_virtualKey;
        flags = m_modifiers;
    }
    // The system font marks the field being edited.
    stockFont = m_focused ? SYSTEM_FONT : DEFAULT_GUI_FONT;
}

void wxHotKeyCtrl::PlaceCaret(HDC dc, const CString& text)
{
    TEXTMETRICW metrics{};
    // Twelve characters at an average width of 7 put the caret at x = 84; in a proportional font
    // this is an approximation.
    if (m_focused && GetTextMetricsW(dc, &metrics))
        SetCaretPos(text.GetLength() * metrics.tmAveCharWidth, 0);
}
