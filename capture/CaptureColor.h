// CCaptureColor: the colour picker over the frozen desktop. The mouse cursor is hidden while
// the object lives (ShowCursor); in its place the magnifier's lens (MagnificatorHelper.h)
// follows the pointer with the magnified view and the colour under it as text.
//
// The engine constructs it, takes the snapshot, creates the window over the virtual screen,
// calls Show (the options "ShowZoomWindow", "BorderShape", "ColorFormat", "ScaleValue") and
// runs the modal loop. A left button release picks: the loop ends, GetResult is 1, the
// clipboard holds the colour's text in the chosen format and beside it an 8 x 8 picture of
// the colour (ClipboardText.h), and GetPickedColor the colour (0x00RRGGBB) that both show.
// The right button's release ends the loop without a pick, as Esc, IDCANCEL and the loss of
// the focus do (ICaptureWnd). The wheel, "+" and "-" change the zoom (by one level, kept
// within 1 to 5). GetSelectionRect is empty. The magnified image is the snapshot, its origin
// (0, 0). GUI thread only; the object lives on the engine's stack for one pick.
#pragma once

#include "capture/CaptureWnd.h"
#include "capture/MagnificatorHelper.h"

class CCaptureColor : public BKImageCaptureWnd, public MagnificatorHelper
{
public:
    explicit CCaptureColor(CProgramOptions* options = nullptr);
    ~CCaptureColor() override;

    RECT GetSelectionRect() override { return RECT{}; }
    int GetResult() override { return m_result; }
    // The colour of the pick (0x00RRGGBB); 0 before one.
    DWORD GetPickedColor() const { return m_picked; }

    CWnd* GetWindow() override { return this; }
    const CxImage* GetImage() override { return &m_BackGround; }
    void GetOrigin(int& x, int& y) override
    {
        x = 0;
        y = 0;
    }

    // The registered wheel message of older systems, "MSWHEEL_ROLLMSG".
    static UINT WheelRollMessage();

protected:
    LRESULT OnMouseMove(WPARAM flags, LPARAM point);
    LRESULT OnLButtonUp(WPARAM flags, LPARAM point);
    LRESULT OnRButtonUp(WPARAM flags, LPARAM point);
    LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);
    LRESULT OnChar(WPARAM character, LPARAM flags);

    DECLARE_MESSAGE_MAP()

private:
    DWORD m_picked = 0;
};
