// CListBox and CCheckListBox: the MFC objects of list boxes, sending the LB_ messages of the
// layer's list box (a list of check boxes for LBS_OWNERDRAWFIXED | LBS_HASSTRINGS). Each
// answers LB_ERR when no window is attached. GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/display/DialogBox.h"

class CListBox : public CWnd
{
public:
    // The index of the new item.
    int AddString(LPCWSTR text)
    {
        return m_hWnd ? static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)))
                      : LB_ERR;
    }
    int SetCurSel(int index)
    {
        return m_hWnd ? static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index), 0)) : LB_ERR;
    }
    int GetCurSel() { return m_hWnd ? static_cast<int>(SendMessage(LB_GETCURSEL, 0, 0)) : LB_ERR; }
    int GetCount() { return m_hWnd ? static_cast<int>(SendMessage(LB_GETCOUNT, 0, 0)) : LB_ERR; }
};

class CCheckListBox : public CListBox
{
public:
    // 1 checked, 0 not; the item's box of a check list.
    void SetCheck(int index, int check)
    {
        if (m_hWnd)
            SendMessage(snap::LB_SETCHECKSTATE, static_cast<WPARAM>(index), check);
    }
    int GetCheck(int index)
    {
        return m_hWnd ? static_cast<int>(SendMessage(snap::LB_GETCHECKSTATE, static_cast<WPARAM>(index), 0))
                      : LB_ERR;
    }
};
