#include "capture/ToolBarShow.h"

#include "capture/CaptureWindows.h"

#include "platform/mfc/Wnd.h"

namespace snap
{
bool ShowToolBarWindow(IToolBarWindow& toolbar, bool show)
{
    const HWND handle = toolbar.GetHandle();
    try
    {
        if (show && handle)
        {
            SetForegroundWindow(handle);
            toolbar.Refresh();
            toolbar.Update();
            SendMessageW(GetDesktopWindow(), WM_SYSCOMMAND, SC_HOTKEY, reinterpret_cast<LPARAM>(handle));
        }
        return toolbar.Show(show);
    }
    catch (...)
    {
        // A window that could not be brought forward is still shown or hidden as asked.
        if (CWnd* window = CWnd::FromHandle(handle))
        {
            window->SetForegroundWindow();
            window->SetFocus();
            window->ShowWindow(SW_SHOWNORMAL);
        }
        return toolbar.Show(show);
    }
}
} // namespace snap
