// CCaptureRectangle: the rubber-band selection of a rectangle over the frozen desktop.
//
// The user presses the left button, drags and releases. While the button is down every
// mouse move inverts a one-pixel cyan frame (XOR: the previous frame goes, the new one
// comes) from the press to the mouse, and writes the rectangle's width below it and its
// height right of it (rotated, running upwards) with the outline text painter; where a
// label would reach outside the virtual screen it goes inside the rectangle, left of and
// above its bottom-right corner. Label places follow the measured text sizes. The old labels
// are repainted from the snapshot before the new ones are drawn.
//
// The release accepts (GetResult 1) the normalised rectangle from the press to the mouse
// (client coordinates = snapshot coordinates, right and bottom exclusive). A click without
// a drag, or a drag that spans no area, selects nothing: it cancels, as Esc, IDCANCEL, the
// right button's release and the loss of the focus do (GetResult stays -1).
//
// Cursors: the cross (resource 159) from creation on, the gripping hand (160) once the mouse
// moves; the cursor found at construction is set again when the object goes. The left
// button captures the mouse until its release. GUI thread only.
#pragma once

#include "capture/CaptureWnd.h"

class CCaptureRectangle : public BKImageCaptureWnd
{
public:
    explicit CCaptureRectangle(CProgramOptions* options = nullptr);
    ~CCaptureRectangle() override;

    RECT GetSelectionRect() override { return m_current; }
    int GetResult() override { return m_rectResult; }

protected:
    BOOL PreCreateWindow(CREATESTRUCTW& create) override;

    LRESULT OnMouseMove(WPARAM flags, LPARAM point);
    LRESULT OnLButtonDown(WPARAM flags, LPARAM point);
    LRESULT OnLButtonUp(WPARAM flags, LPARAM point);
    LRESULT OnRButtonUp(WPARAM flags, LPARAM point);
    LRESULT OnDefault(WPARAM, LPARAM);

    DECLARE_MESSAGE_MAP()

private:
    // Where the labels of rect go (client coordinates), by the edge rule.
    void PlaceLabels(const RECT& rect, SIZE widthLabel, SIZE heightBox, RECT& widthAt, RECT& heightAt) const;
    // Inverts the cyan frame of rect in and that of last out (either may be null).
    void DragFrame(HDC dc, const RECT* rect, const RECT* last) const;

    RECT m_lastDrawn{};
    RECT m_current{};
    int m_rectResult = -1;
    POINT m_dragStart{};
    SIZE m_widthLabel{};
    SIZE m_heightBox{};
    HCURSOR m_cross = nullptr;
    HCURSOR m_grip = nullptr;
    HBRUSH m_cyan = nullptr;
};

// The program's cursor resources of the rubber band.
constexpr WORD IDC_CAPTURE_CROSS = 159;
constexpr WORD IDC_CAPTURE_GRIP = 160;
