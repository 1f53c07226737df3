// CStatic: the MFC object of static controls. It adds nothing to CWnd but the picture of a
// static (STM_SETIMAGE, the caller keeps the bitmap); the control's behaviour is the layer's
// (platform/win32/display/DialogBox.h). CButton, which the same callers use, is platform/mfc/Button.h.
#pragma once

#include "platform/mfc/Button.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Icon.h"

class CStatic : public CWnd
{
public:
    // The bitmap shown before, or null.
    HBITMAP SetBitmap(HBITMAP bitmap)
    {
        return reinterpret_cast<HBITMAP>(
            SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
    }
    HBITMAP GetBitmap() { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0)); }
};
