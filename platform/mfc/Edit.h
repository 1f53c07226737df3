// CEdit: MFC's object over the layer's text-field control (platform/win32/display/DialogBox.h), made
// and attached as CButton is (Button.h). GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/display/DialogBox.h"

class CEdit : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // At most count characters can be typed.
    void SetLimitText(UINT count);
    // The selection in characters: start, and the first character after it.
    void GetSel(int& start, int& end) const;
    // end -1: to the end of the text; start -1: no selection. The caret is scrolled into
    // view unless noScroll.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    // Typing off (readOnly) or on; false when the window is no text field.
    BOOL SetReadOnly(BOOL readOnly = TRUE);
};
