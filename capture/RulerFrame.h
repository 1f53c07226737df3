// CRulerFrame: the resizable, movable frame of a frame capture, over the frozen desktop.
//
// A top-most popup with a sizing border whose client area shows the capture window's snapshot
// beneath it, so that it looks transparent. Its four 30-pixel strips are tinted (XOR with
// COLORREF 0x0002E2) and carry rulers along the top and the left: a tick every 30 pixels
// labelled with the distance from the inner area's edge (0, 30, 60, ...; a label that would
// start on the right strip is left out), minor ticks every 2 pixels. The bottom strip holds
// the width and height fields ("W = ", "H = ": the inner size), the top-right corner the
// close button and the bottom-right corner OK. The inner area (the capture) is the client
// area less 30 pixels on every side; it is never smaller than 1 by 1.
//
// The frame is dragged by any point of its client area and sized by its border. While it is
// 240 pixels wide or narrower its fields move onto the toolbar beside it
// (CRulerFrameToolbar, right of the frame, or left of it near the virtual screen's right
// edge), with their values, the selection and the focus.
//
// RunModalLoop ends with 1 for OK or Enter, 2 for the close button or Esc. The frame is
// created (and deleted, with its toolbar, buttons and font) by CCaptureFrameWnd. GUI thread
// only.
#pragma once

#include "capture/RulerFrameEditCtrl.h"
#include "capture/RulerFrameToolbar.h"

#include "platform/mfc/Button.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/Gdi.h"

#include <memory>

class CCaptureFrameWnd;
class SButton;

// Messages the frame posts to itself.
constexpr UINT WM_RULERFRAME_SYNC = WM_USER + 201;

class CRulerFrame : public CWnd
{
public:
    // The width of the tinted strips, which the inner area lies inside.
    static constexpr int kStrip = 30;
    // At this client width or less the fields are on the toolbar.
    static constexpr int kNarrow = 240;
    static constexpr int kWidthFieldId = 3;
    static constexpr int kHeightFieldId = 4;
    static constexpr COLORREF kTint = 0x0002E2;

    explicit CRulerFrame(CCaptureFrameWnd* captureWindow);
    ~CRulerFrame() override;

    // The client area less the strips, in screen coordinates.
    RECT GetInnerScreenRect() const;
    // Focus on the width (TRUE) or height field of the pair that is shown.
    void FocusField(BOOL width);
    void OnEscape() { EndModalLoop(2); }
    void OnEnter() { EndModalLoop(1); }

    BOOL FieldsInToolbar() const { return m_fieldsInToolbar; }
    CRulerFrameToolbar* GetToolbar() const { return m_toolbar.get(); }
    CButton* GetOkButton() const { return m_ok.get(); }
    SButton* GetCloseButton() const { return m_close.get(); }

    CRulerFrameEditCtrl m_widthField;
    CRulerFrameEditCtrl m_heightField;

protected:
    LRESULT OnShowWindow(WPARAM shown, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM dc, LPARAM);
    LRESULT OnPaint(WPARAM, LPARAM);
    LRESULT OnGetMinMaxInfo(WPARAM, LPARAM info);
    LRESULT OnWindowPosChanged(WPARAM, LPARAM);
    LRESULT OnSyncSizeFields(WPARAM, LPARAM);
    LRESULT OnKeyUp(WPARAM key, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM point);
    LRESULT OnMouseMove(WPARAM flags, LPARAM point);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    void OnOk() { EndModalLoop(1); }
    void OnCancel() { EndModalLoop(2); }

    DECLARE_MESSAGE_MAP()

private:
    void CreateChildren();
    void Layout();
    void SyncSizeFields();
    void PaintFrame(HDC dc, int x0, int y0);

    RECT m_virtualScreen{};
    std::unique_ptr<CRulerFrameToolbar> m_toolbar;
    CCaptureFrameWnd* m_captureWindow;
    std::unique_ptr<CButton> m_ok;
    std::unique_ptr<SButton> m_close;
    SIZE m_labelSize{};
    BOOL m_fieldsInToolbar = FALSE;
    POINT m_dragPoint{};
    HFONT m_fieldFont = nullptr;
    BOOL m_childrenCreated = FALSE;
};

namespace snap
{
// What the frame and its toolbar share.
// The extent of the translated "W=" in the window's DC, which places the fields.
SIZE RulerFrameLabelSize(HWND window);
// The bold "Arial" of the fields, 14 pixels high; the caller deletes it.
HFONT CreateRulerFrameFieldFont();
// The two fields (ids 3 and 4) in the bottom strip of a client area whose bottom is bottom,
// with the font, 4 characters at most.
void CreateRulerFrameFields(CWnd* parent, CRulerFrameEditCtrl& width, CRulerFrameEditCtrl& height, SIZE label,
                            int bottom, DWORD style, HFONT font);
// The fields moved to their places for a client height, no size change, no activation.
void MoveRulerFrameFields(CRulerFrameEditCtrl& width, CRulerFrameEditCtrl& height, SIZE label,
                          int clientHeight);
// The snapshot beneath a client area of w by h pixels whose top-left is (x0, y0) on the
// screen.
void PaintSnapshotBeneath(HDC dc, const CCaptureFrameWnd* captureWindow, int x0, int y0, int w, int h);
// The translated "W = " and "H = " beside the fields of a client area of height h.
void DrawRulerFrameLabels(HDC dc, int h);
// The number of a field's text, as "%d".
CString RulerFrameNumber(int value);
} // namespace snap
