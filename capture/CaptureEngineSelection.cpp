// CCaptureEngine's capture routines over the desktop snapshot: full screen and the rectangle.
#include "capture/CaptureEngine.h"

#include "capture/CaptureFrameWnd.h"
#include "capture/CaptureRectangle.h"
#include "capture/CaptureToolOptions.h"
#include "capture/CaptureWindow.h"
#include "capture/CaptureWnd.h"
#include "capture/MonitorInfo.h"
#include "framework/MeasureTime.h"
#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/gdi/Gdi.h"

#include <algorithm>
#include <vector>

namespace
{
// The desktop stays above everything while the screen is read, whatever the outcome.
class TopmostDesktop
{
public:
    TopmostDesktop() { SetWindowPos(GetDesktopWindow(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
    ~TopmostDesktop()
    {
        SetWindowPos(GetDesktopWindow(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    TopmostDesktop(const TopmostDesktop&) = delete;
    TopmostDesktop& operator=(const TopmostDesktop&) = delete;
};

// Only the snapshot of the base: full screen needs no selection of its own.
class CDesktopSnapshot : public BKImageCaptureWnd
{
public:
    using BKImageCaptureWnd::BKImageCaptureWnd;
    RECT GetSelectionRect() override { return RECT{0, 0, 0, 0}; }
    int GetResult() override { return m_result; }
};
} // namespace

int CCaptureEngine::CaptureFullScreen(CxImage& out)
{
    SettleScreen();
    CMeasureTime timer(L"CCaptureEngine::CaptureFullScreen");
    SetCaptureMode(CaptureModeFullScreen);

    RECT desktop{0, 0, 0, 0};
    GetWindowRect(GetDesktopWindow(), &desktop);
    desktop.right = std::min<LONG>(desktop.right, GetSystemMetrics(SM_CXSCREEN));
    desktop.bottom = std::min<LONG>(desktop.bottom, GetSystemMetrics(SM_CYSCREEN));
    desktop.left = std::max<LONG>(desktop.left, 0);
    desktop.top = std::max<LONG>(desktop.top, 0);
    if (desktop.right - desktop.left <= 0 || desktop.bottom - desktop.top <= 0)
        return 0;

    TopmostDesktop topmost;
    CCaptureToolOptions* options = Options();
    const int mode =
        options ? IntegerOption(
                      options->GetValue(L"//ToolOptions/HidedSection/MultipleMonitorCapture", false), -1)
                : 1;
    if (mode == 0)
        return ChooseMonitor(out);
    CDesktopSnapshot window(options);
    if (!window.CaptureDesktop())
        return 0;
    const CxImage& snapshot = window.GetBackground();
    const RECT& screen = window.GetVirtualScreen();
    switch (mode)
    {
    case 1:
        // All of it, without the snapshot's unused fourth byte.
        return CropFromSnapshot(0, 0, int(snapshot.GetWidth()), int(snapshot.GetHeight()), snapshot, out);
    case 2:
    {
        POINT cursor{0, 0};
        GetCursorPos(&cursor);
        RECT chosen{0, 0, 0, 0};
        for (const MonitorRecord& m : window.GetMonitors())
        {
            const RECT& r = m.info.rcMonitor;
            if (cursor.x >= r.left && cursor.x < r.right && cursor.y >= r.top && cursor.y < r.bottom)
            {
                chosen = r;
                break;
            }
        }
        // An empty rectangle (the cursor on no monitor) cuts nothing out.
        return CropFromSnapshot(chosen.left - screen.left, chosen.top - screen.top,
                                chosen.right - chosen.left, chosen.bottom - chosen.top, snapshot, out);
    }
    default:
        return 0;
    }
}

int CCaptureEngine::ChooseMonitor(CxImage& out)
{
    // The window picker over the monitors instead of the windows: the click takes the monitor
    // under the pointer.
    CCaptureWindow window(Options());
    std::vector<WindowRecord>& candidates = window.GetWindowList();
    candidates.clear();
    for (const MonitorRecord& m : window.GetMonitors())
        candidates.push_back(WindowRecord{m.info.rcMonitor, GetDesktopWindow()});
    if (!window.CaptureDesktop())
        return 0;
    window.SetMode(CCaptureWindow::kWindowMode);
    if (!window.CreateOverScreen())
        return 0;
    window.RunModalLoop();
    if (window.GetResult() != 1)
        return 0;
    window.DestroyWindow();
    CxImage image;
    if (window.CaptureSelection(image) != TRUE || !image.IsValid())
        return 0;
    out.Transfer(image);
    return 1;
}

int CCaptureEngine::CaptureRegion(CxImage& out)
{
    SettleScreen();
    CMeasureTime timer(L"CCaptureEngine::CaptureRegion");
    SetCaptureMode(CaptureModeRectangle);
    CCaptureRectangle window(Options());
    if (!window.CaptureDesktop())
        return 0;
    if (!window.CreateOverScreen())
        return 0;
    window.RunModalLoop();
    if (window.GetResult() != 1)
        return 0;
    const RECT selection = window.GetSelectionRect();
    window.DestroyWindow();
    // A click without a drag selects no pixel: that is no capture, not an empty one (a
    // border would otherwise make a solid square of it).
    if (selection.right <= selection.left || selection.bottom <= selection.top)
        return 0;
    return CropFromSnapshot(selection.left, selection.top, selection.right - selection.left,
                            selection.bottom - selection.top, window.GetBackground(), out);
}

int CCaptureEngine::CaptureWithFrame()
{
    // The capture is of the rectangle mode, so its file name, folder and format come from
    // the rectangle profile whatever ran before.
    SetCaptureMode(CaptureModeRectangle);
    CCaptureFrameWnd window(Options(), ToolBar());
    if (!window.CaptureDesktop())
        return 0;
    if (!window.CreateOverScreen())
        return 0;
    window.RunModalLoop();
    if (window.GetResult() != 1)
        return 0;
    window.DestroyWindow();
    // The frame's inner area is on the screen; the snapshot's (0, 0) is the virtual screen's
    // top-left corner.
    RECT selection = window.GetSelectionRect();
    const RECT& screen = window.GetVirtualScreen();
    OffsetRect(&selection, -screen.left, -screen.top);
    CxImage image;
    const int cut = CropFromSnapshot(selection.left, selection.top, selection.right - selection.left,
                                     selection.bottom - selection.top, window.GetBackground(), image);
    return AddCapture(cut, image) ? 1 : 0;
}
