// CCaptureFrameWnd: the selection window of a frame capture. Over the frozen desktop it
// opens the resizable frame with rulers (CRulerFrame) where the last frame capture left it
// (the toolbar window keeps that rectangle; 400 by 300 in the middle of the screen until the
// first frame capture, and whenever there is no toolbar), and runs the frame's modal loop
// inside its own; both loops end together.
//
// OK (the button or Enter) gives GetResult 1 and GetSelectionRect the frame's inner area in
// screen coordinates; the close button, Esc (the key in the frame or the hot key of the
// selection window) and a mouse-button release on the desktop outside the frame cancel
// (GetResult 2). Whatever the outcome, the frame's window rectangle is handed back to the
// toolbar for the next frame capture.
//
// The engine constructs it, takes the snapshot and creates it over the virtual screen as
// ICaptureWnd says; the frame appears once the window is shown. GUI thread only.
#pragma once

#include "capture/CaptureWnd.h"

class CRulerFrame;
class IToolBarWindow;

// The private message of the first show: the frame's loop runs from the capture window's.
constexpr UINT WM_CAPTUREFRAME_RUN = WM_USER + 200;

class CCaptureFrameWnd : public BKImageCaptureWnd
{
public:
    // The options as BKImageCaptureWnd takes them; toolbar keeps the last frame rectangle
    // (none: the default one each time).
    CCaptureFrameWnd(CProgramOptions* options, IToolBarWindow* toolbar);
    ~CCaptureFrameWnd() override;

    RECT GetSelectionRect() override { return m_selection; }
    int GetResult() override { return m_result; }

    // The frame, whose window exists while the frame runs.
    CRulerFrame* GetFrame() const { return m_frame; }
    // Creates the frame, runs its loop, then takes its inner area and keeps its place.
    void RunRulerFrame();

protected:
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    LRESULT OnRunRulerFrame(WPARAM, LPARAM);
    LRESULT OnButtonUp(WPARAM, LPARAM);
    LRESULT OnFrameHotKey(WPARAM id, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    // Ends the frame's loop with 2 and hides the frame, when it runs.
    void CancelFrame();

    RECT m_selection{};
    BOOL m_frameStarted = FALSE;
    CRulerFrame* m_frame;
    IToolBarWindow* m_toolbar;
};

namespace snap
{
// 400 by 300 pixels in the middle of the full-screen area (SM_CXFULLSCREEN, SM_CYFULLSCREEN),
// as left, top, right, bottom.
RECT DefaultCaptureFrameRect();
} // namespace snap
