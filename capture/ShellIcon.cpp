/*
 * Keeps one notification icon in step with the fields of m_data. Setters store a value, mark it in
 * uFlags and call Update, which picks the shell call from m_shown, the icon handle and the flags.
 * Window and id together name the icon to the shell, so a change of either takes the old entry out
 * first. Flags gather until Reset, so an Add after a Remove sends everything set so far.
 */
#include "capture/ShellIcon.h"

#include "framework/WindowsVersion.h"

#include "platform/win32/display/Icon.h"

#include <algorithm>

namespace
{
HICON NoIcon(HICON icon)
{
    return icon == reinterpret_cast<HICON>(-1) ? nullptr : icon;
}
} // namespace

CShellIcon::CShellIcon()
{
    Reset();
}

CShellIcon::~CShellIcon()
{
    // SetId removes the icon while m_data still holds the old id, and id 0 keeps it from being
    // added again. Only then does SetIcon destroy an owned handle.
    SetId(0);
    SetIcon(nullptr, false);
    Reset();
}

void CShellIcon::Reset()
{
    m_data = NOTIFYICONDATAW{};
    m_data.cbSize = NOTIFYICONDATAW_V3_SIZE;
    m_data.uID = kNoId;
    m_shown = false;
    m_autoUpdate = true;
    m_ownsIcon = true;
}

bool CShellIcon::Add()
{
    if (m_shown || !(m_data.uFlags & NIF_ICON))
        return false;
    Shell_NotifyIconW(NIM_ADD, &m_data);
    m_shown = true;
    return true;
}

bool CShellIcon::Remove()
{
    if (!m_shown || !IsCreated())
        return false;
    Shell_NotifyIconW(NIM_DELETE, &m_data);
    m_shown = false;
    return true;
}

bool CShellIcon::Modify()
{
    if (!m_shown || !IsCreated() || m_data.uFlags == 0)
        return false;
    if (!Shell_NotifyIconW(NIM_MODIFY, &m_data))
    {
        // The next Update then takes the Add path instead of repeating a modify that the shell
        // refused.
        m_shown = false;
        return false;
    }
    return true;
}

bool CShellIcon::Update()
{
    if (!m_shown)
        return Add();
    if (!m_data.hIcon)
        return Remove();
    if (m_data.uFlags == 0)
        return false;
    return Modify();
}

void CShellIcon::SetIcon(HICON icon, bool owns)
{
    icon = NoIcon(icon);
    // Passing the current handle again leaves its ownership as it was, whatever owns says.
    if (icon == m_data.hIcon)
        return;
    if (m_data.hIcon && m_ownsIcon)
        DestroyIcon(m_data.hIcon);
    m_data.uFlags |= NIF_ICON;
    m_data.hIcon = icon;
    m_ownsIcon = owns;
    if (m_autoUpdate && icon)
        Update();
}

bool CShellIcon::LoadIcon(HMODULE module, UINT resourceId)
{
    const CString edition = GetWindowsEditionText(false);
    const UINT flags =
        edition.Find(L"Windows XP") >= 0 || edition.Find(L"Windows Vista") >= 0 ? LR_LOADTRANSPARENT : 0;
    auto* icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(resourceId)), IMAGE_ICON, 16, 16, flags));
    if (!icon)
        return false;
    SetIcon(icon, true);
    return true;
}

bool CShellIcon::SetWindow(HWND window)
{
    if (window == m_data.hWnd)
        return true;
    Remove();
    m_data.hWnd = window;
    // Unlike the other setters, this one updates even when auto-update is off.
    return window ? Update() : true;
}

bool CShellIcon::SetId(UINT id)
{
    if (id == m_data.uID)
        return true;
    Remove();
    m_data.uID = id;
    return id != 0 && m_autoUpdate ? Update() : true;
}

void CShellIcon::SetCallbackMessage(UINT message)
{
    if (message == m_data.uCallbackMessage)
        return;
    m_data.uFlags |= NIF_MESSAGE;
    m_data.uCallbackMessage = message;
    if (m_autoUpdate)
        Update();
}

void CShellIcon::SetTip(LPCWSTR text)
{
    const std::wstring_view tip = text ? std::wstring_view(text) : std::wstring_view();
    const size_t n = std::min<size_t>(tip.size(), 127);
    // Clearing the whole array first ends the text, since copy writes no terminator: of 200
    // characters 127 are kept and the last element stays zero.
    std::fill(std::begin(m_data.szTip), std::end(m_data.szTip), L'\0');
    tip.copy(m_data.szTip, n);
    m_data.uFlags |= NIF_TIP;
    if (m_autoUpdate)
        Update();
}
