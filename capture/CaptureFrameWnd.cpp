/*
 * Runs the ruler frame as a modal loop nested in the capture window's own. The first show posts a
 * message whose handler creates the frame, waits in its loop and then stores the result and the
 * selected area for the getters. Button releases and the Esc hot key only break the inner loop;
 * the code after it does the storing and closes the outer loop.
 */
#include "capture/CaptureFrameWnd.h"

#include "capture/CaptureWindows.h"
#include "capture/RulerFrame.h"

#include "platform/win32/display/SystemMetrics.h"

namespace snap
{
RECT DefaultCaptureFrameRect()
{
    // Half the area less half the frame: for 1920 by 1040 this gives left 960 - 200 = 760 and top
    // 520 - 150 = 370, so the frame spans 760, 370, 1160, 670.
    const int left = GetSystemMetrics(SM_CXFULLSCREEN) / 2 - 200;
    const int top = GetSystemMetrics(SM_CYFULLSCREEN) / 2 - 150;
    return RECT{left, top, left + 400, top + 300};
}
} // namespace snap

BEGIN_MESSAGE_MAP(CCaptureFrameWnd, BKImageCaptureWnd)
ON_MESSAGE(WM_SHOWWINDOW, &CCaptureFrameWnd::OnShowWindow)
ON_MESSAGE(WM_CAPTUREFRAME_RUN, &CCaptureFrameWnd::OnRunRulerFrame)
ON_MESSAGE(WM_LBUTTONUP, &CCaptureFrameWnd::OnButtonUp)
ON_MESSAGE(WM_RBUTTONUP, &CCaptureFrameWnd::OnButtonUp)
ON_MESSAGE(WM_HOTKEY, &CCaptureFrameWnd::OnFrameHotKey)
ON_MESSAGE(WM_MOUSEMOVE, &CCaptureFrameWnd::OnMouseMove)
END_MESSAGE_MAP()

CCaptureFrameWnd::CCaptureFrameWnd(CProgramOptions* options, IToolBarWindow* toolbar)
    : BKImageCaptureWnd(options), m_frame(new CRulerFrame(this)), m_toolbar(toolbar)
{
}

CCaptureFrameWnd::~CCaptureFrameWnd()
{
    // The frame object is owned here; the toolbar is only borrowed and is not deleted.
    delete m_frame;
}

LRESULT CCaptureFrameWnd::OnShowWindow(WPARAM shown, LPARAM)
{
    const LRESULT result = Default();
    if (shown && !m_frameStarted)
    {
        // Set before the post, so that a later show cannot start a second loop.
        m_frameStarted = TRUE;
        // Posted rather than called, so that the show message is finished before the nested loop
        // starts to block.
        PostMessage(WM_CAPTUREFRAME_RUN);
    }
    return result;
}

LRESULT CCaptureFrameWnd::OnRunRulerFrame(WPARAM, LPARAM)
{
    RunRulerFrame();
    return 0;
}

void CCaptureFrameWnd::RunRulerFrame()
{
    const RECT place = m_toolbar ? m_toolbar->GetLastFrameRect() : snap::DefaultCaptureFrameRect();
    LPCWSTR frameClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW, nullptr,
                                             static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    if (!m_frame->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, frameClass, L"",
                           WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_THICKFRAME, place,
                           this, 0))
        return;
    m_frame->SetWindowPos(nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                          SWP_NOZORDER);
    // The frame is the active window while it runs, so that its keys reach it.
    m_frame->SetFocus();
    m_result = m_frame->RunModalLoop();
    // Both rectangles are read after the loop, so they reflect any moving or sizing done in it.
    m_selection = m_frame->GetInnerScreenRect();
    RECT window{};
    m_frame->GetWindowRect(&window);
    if (m_toolbar)
        m_toolbar->SetLastFrameRect(window);
    m_frame->ShowWindow(SW_HIDE);
    // The frame took the focus, which ends this window's loop too; it ends here in any case.
    EndModalLoop(m_result);
}

void CCaptureFrameWnd::CancelFrame()
{
    // Before RunRulerFrame has created the window there is no loop to end, and a button release
    // does nothing.
    if (!m_frame->m_hWnd)
        return;
    // RunModalLoop returns this 2 to RunRulerFrame, which still saves the frame's place.
    m_frame->EndModalLoop(2);
    m_frame->ShowWindow(SW_HIDE);
}

LRESULT CCaptureFrameWnd::OnButtonUp(WPARAM, LPARAM)
{
    CancelFrame();
    return 0;
}

LRESULT CCaptureFrameWnd::OnFrameHotKey(WPARAM id, LPARAM lParam)
{
    // Esc is this window's hot key while it exists, so the frame never sees the key itself.
    if (static_cast<int>(id) == kCaptureEscapeHotKey)
        CancelFrame();
    // Esc goes on to the inherited handler too, like any other id.
    return OnHotKey(id, lParam);
}

LRESULT CCaptureFrameWnd::OnMouseMove(WPARAM, LPARAM)
{
    return Default();
}
