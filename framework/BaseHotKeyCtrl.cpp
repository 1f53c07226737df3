/*
 * Keeps the combination shown in a hot-key field registered with the system and paints the field's
 * text itself. Typed changes arrive as a reflected EN_CHANGE, Print Screen and program settings
 * through SetHotKeyChecked, and they all end in TryRegister. It records a combination only once
 * registration succeeds, so the members still hold the previous one when a new one is refused.
 * Painting reads the field's own combination, not those members.
 */
#include "framework/BaseHotKeyCtrl.h"

#include "framework/HotKeyText.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/display/Caret.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/Input.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/OsVersion.h"
#include "platform/win32/headless/WinFormat.h"

#include <algorithm>

namespace
{
int g_fields = 0;

HWND MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app ? SafeHwnd(app->m_pMainWnd) : nullptr;
}
} // namespace

BEGIN_MESSAGE_MAP(CBaseHotKeyCtrl, CHotKeyCtrl)
ON_MESSAGE(WM_PAINT, &CBaseHotKeyCtrl::OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, &CBaseHotKeyCtrl::OnEraseBackground)
ON_MESSAGE(WM_REFLECT_BASE + WM_COMMAND, &CBaseHotKeyCtrl::OnReflectedCommand)
END_MESSAGE_MAP()

CBaseHotKeyCtrl::CBaseHotKeyCtrl(const snap::Translator& translate) : m_translate(translate)
{
    const std::wstring name = snap::FormatWin(L"$$HookedHotKeyCtrl_%d", ++g_fields);
    m_id = GlobalAddAtomW(name.c_str());
}

CBaseHotKeyCtrl::~CBaseHotKeyCtrl()
{
    // Calls the system directly, since a derived class's UnregisterCombination can no longer be
    // reached from this destructor.
    UnregisterHotKey(MainWindow(), m_id);
    // GlobalDeleteAtom returns zero on success too, so only a last error cleared beforehand can
    // tell a failure.
    SetLastError(0);
    GlobalDeleteAtom(m_id);
}

WORD CBaseHotKeyCtrl::ModToHotKeyFlags(UINT modifiers)
{
    WORD flags = 0;
    if (modifiers & MOD_SHIFT)
        flags |= HOTKEYF_SHIFT;
    if (modifiers & MOD_CONTROL)
        flags |= HOTKEYF_CONTROL;
    if (modifiers & MOD_ALT)
        flags |= HOTKEYF_ALT;
    return flags;
}

UINT CBaseHotKeyCtrl::HotKeyFlagsToMod(WORD flags)
{
    UINT modifiers = 0;
    if (flags & HOTKEYF_SHIFT)
        modifiers |= MOD_SHIFT;
    if (flags & HOTKEYF_CONTROL)
        modifiers |= MOD_CONTROL;
    if (flags & HOTKEYF_ALT)
        modifiers |= MOD_ALT;
    return modifiers;
}

bool CBaseHotKeyCtrl::IsValidKey(WORD virtualKey, WORD) const
{
    return virtualKey != 0;
}

BOOL CBaseHotKeyCtrl::OnInvalidKey()
{
    if (!QuietRefusals::Active())
        MessageBeep(0xFFFFFFFF);
    return TRUE;
}

BOOL CBaseHotKeyCtrl::RegisterCombination(UINT modifiers, UINT virtualKey)
{
    return RegisterHotKey(MainWindow(), m_id, modifiers, virtualKey);
}

BOOL CBaseHotKeyCtrl::UnregisterCombination()
{
    return UnregisterHotKey(MainWindow(), m_id);
}

void CBaseHotKeyCtrl::TryRegister(WORD virtualKey, WORD flags)
{
    // A clear top bit in GetVersion means the NT family. VK_F1 + 11 is F12; alone it returns
    // without a beep and leaves the current registration standing, while Shift+F12 goes on.
    if (GetVersion() < 0x80000000u && virtualKey == VK_F1 + 11 && flags == 0)
        return;
    if (!IsValidKey(virtualKey, flags))
        return;
    // The field has one id for its registrations, so the old combination is released before the
    // new one is tried.
    UnregisterCombination();
    if (RegisterCombination(HotKeyFlagsToMod(flags), virtualKey))
    {
        m_virtualKey = virtualKey;
        m_modifiers = flags;
        return;
    }
    OnInvalidKey();
    // With Ctrl+A registered and Ctrl+B refused, the members still say Ctrl+A, which is shown and
    // registered again. Key 0 means there is nothing to go back to.
    if (m_virtualKey)
        SetHotKeyChecked(m_virtualKey, m_modifiers);
}

void CBaseHotKeyCtrl::SetHotKeyChecked(WORD virtualKey, WORD flags)
{
    if (m_hWnd)
        SetHotKey(virtualKey, flags);
    TryRegister(virtualKey, flags);
}

WORD CBaseHotKeyCtrl::HeldModifiers()
{
    WORD flags = 0;
    // GetKeyState sets the top bit of its SHORT while a key is down, hence the test for a negative
    // value.
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        flags |= HOTKEYF_ALT;
    return flags;
}

void CBaseHotKeyCtrl::OnPrintScreen()
{
    SetHotKeyChecked(VK_SNAPSHOT, HeldModifiers());
}

void CBaseHotKeyCtrl::OnChange()
{
    WORD key = 0, flags = 0;
    GetHotKey(key, flags);
    TryRegister(key, flags);
}

LRESULT CBaseHotKeyCtrl::OnReflectedCommand(WPARAM wParam, LPARAM)
{
    // The notification code is in the high word of wParam; the low word is the control's id.
    if (HIWORD(wParam) != EN_CHANGE)
        return 0;
    OnChange();
    return 0;
}

void CBaseHotKeyCtrl::GetShownCombination(WORD& virtualKey, WORD& flags, int& stockFont)
{
    GetHotKey(virtualKey, flags);
    stockFont = DEFAULT_GUI_FONT;
}

void CBaseHotKeyCtrl::PlaceCaret(HDC dc, const CString& text)
{
    // The system's field keeps its caret after the text it shows; this one shows its own.
    SIZE extent{};
    RECT client{};
    // Centres the caret vertically: a client height of 20 and a text height of 14 give y = 3. Text
    // taller than the field would give a negative y, so it is held at 0.
    if (::GetFocus() == m_hWnd && GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent) &&
        ::GetClientRect(m_hWnd, &client))
        SetCaretPos(extent.cx, std::max<LONG>(0, (client.bottom - client.top - extent.cy) / 2));
}

LRESULT CBaseHotKeyCtrl::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(m_hWnd, &paint);
    if (!dc)
        return 0;
    WORD key = 0, flags = 0;
    int stockFont = DEFAULT_GUI_FONT;
    GetShownCombination(key, flags, stockFont);
    // The display text takes MOD_ bits, while the field works in HOTKEYF_ flags.
    const CString text = GetHotKeyDisplayText(HotKeyFlagsToMod(flags), key, m_translate);
    RECT client{};
    GetClientRect(&client);
    // OnEraseBackground erases nothing, so the old text has to be covered here.
    const HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    const HGDIOBJ old = SelectObject(dc, GetStockObject(stockFont));
    SetBkMode(dc, TRANSPARENT);
    // In the middle of the field's height, as an edit shows its line, not against the border.
    DrawTextW(dc, text.GetString(), text.GetLength(), &client, DT_SINGLELINE | DT_VCENTER);
    // Must come before the old font is selected back, because the caret's place is measured with
    // the font now in dc.
    PlaceCaret(dc, text);
    SelectObject(dc, old);
    EndPaint(m_hWnd, &paint);
    return 0;
}
