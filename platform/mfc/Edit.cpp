/*
 * Wraps a text-field window by turning each call into the matching edit message for the held
 * handle.
 */
#include "platform/mfc/Edit.h"

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CreateControlWindow(L"Edit", L"", style, rect, parent, id);
}

void CEdit::SetLimitText(UINT count)
{
    ::SendMessageW(m_hWnd, EM_SETLIMITTEXT, count, 0);
}

void CEdit::GetSel(int& start, int& end) const
{
    // EM_GETSEL writes 32-bit DWORD values through both pointers, so locals of that type receive
    // them before the conversion to int.
    DWORD from = 0, to = 0;
    ::SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    start = static_cast<int>(from);
    end = static_cast<int>(to);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    ::SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    if (!noScroll)
        ::SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    return static_cast<BOOL>(::SendMessageW(m_hWnd, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0));
}
