// CCaptureEngine's resizing of a picked window through the resize-application dialog.
#include "capture/CaptureEngine.h"

#include "capture/ResizeAppDlg.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Input.h"

namespace
{
// A window of this process's own: the layer answers the thread of windows made here only.
bool IsOwnWindow(HWND window)
{
    return GetWindowThreadProcessId(window, nullptr) != 0;
}
} // namespace

BOOL CCaptureEngine::ResizePickedWindow(HWND window, int pickResult)
{
    if (!window)
        return TRUE;
    const CString cannot = Translate(L"_CannotResized");
    if (IsOwnWindow(window))
    {
        ShowWarning(cannot);
        return TRUE;
    }
    if (pickResult != 1)
        return TRUE;
    CWnd target;
    target.Attach(window);
    CResizeAppDlg dialog(&target, ProductName(), Languages(), CWnd::FromHandle(BoxOwner()));
    if (dialog.DoModal() == IDOK)
    {
        if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_THICKFRAME))
            ShowWarning(cannot);
        else
        {
            ShowWindow(window, SW_RESTORE);
            // Another program's window keeps its place in the stacking order: the layer
            // resizes it through the window manager, which does not restack it.
            SetWindowPos(window, nullptr, 0, 0, dialog.GetWidth(), dialog.GetHeight(),
                         SWP_NOMOVE | SWP_NOZORDER);
        }
    }
    target.Detach();
    return TRUE;
}
