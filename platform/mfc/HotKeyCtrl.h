// CHotKeyCtrl: MFC's object over the layer's hot-key field (platform/win32/display/HotKeyField.h),
// made and attached as CButton is (Button.h). GUI thread only.
#pragma once

#include "platform/mfc/Wnd.h"
#include "platform/win32/display/HotKeyField.h"

class CHotKeyCtrl : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // HKM_SETHOTKEY with the key in the low byte and the HOTKEYF_ flags in the high byte.
    void SetHotKey(WORD virtualKey, WORD modifiers);
    // HKM_GETHOTKEY: the key in the low byte, the flags in the high byte; 0 without a window.
    DWORD GetHotKey() const;
    void GetHotKey(WORD& virtualKey, WORD& modifiers) const;
};
