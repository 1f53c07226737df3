// CRulerFrameToolbar: the 180 by 45 pixel top-most popup beside the capture frame that holds
// the frame's width and height fields while the frame is 240 pixels wide or narrower. It
// shows the frozen desktop beneath it tinted as the frame's strips are, with the labels of
// the fields; it has no rulers and no buttons. Owned by the CRulerFrame; created hidden,
// with the capture window as owner. GUI thread only.
#pragma once

#include "capture/RulerFrameEditCtrl.h"

#include "platform/mfc/Wnd.h"

class CCaptureFrameWnd;
class CRulerFrame;

class CRulerFrameToolbar : public CWnd
{
public:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 45;

    CRulerFrameToolbar(CRulerFrame* frame, CCaptureFrameWnd* captureWindow);
    ~CRulerFrameToolbar() override;

    CRulerFrameEditCtrl m_widthField;
    CRulerFrameEditCtrl m_heightField;

protected:
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM dc, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnWindowPosChanged(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    void CreateChildren();
    void Paint(HDC dc);

    CCaptureFrameWnd* m_captureWindow;
    HFONT m_fieldFont = nullptr;
    SIZE m_labelSize{};
    BOOL m_childrenCreated = FALSE;
};
