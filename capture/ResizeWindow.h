// CResizeWindow: the picker of the resize-application tool. It lies over the live desktop
// (no snapshot; the engine makes it transparent, WS_EX_TRANSPARENT, so the windows show
// through and the frame is drawn over them) and frames the top-level window under the mouse
// with a 5-pixel XOR frame of yellow as the mouse moves; a click takes that window
// (GetChosenWindow; null when the click was over no window) and ends the selection with
// GetResult 1, after the frame has been taken away again. Shift+click and the cancels are
// CCaptureWindow's. The engine collects its windows with EnumTopLevelWindows(TRUE), so only
// top-level windows are framed. Cursor 162 from construction on; the cursor found then is
// set again when the object goes. GUI thread.
#pragma once

#include "capture/CaptureWindow.h"

class CResizeWindow : public CCaptureWindow
{
public:
    explicit CResizeWindow(CProgramOptions* options = nullptr);
    ~CResizeWindow() override;

    HWND GetChosenWindow() const { return m_chosen; }

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;

    LRESULT OnResizeMouseMove(WPARAM flags, LPARAM point);
    LRESULT OnResizeLButtonUp(WPARAM flags, LPARAM point);
    LRESULT OnResizePaint(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    HWND m_chosen = nullptr;
    HCURSOR m_resizeCursor = nullptr;
};
