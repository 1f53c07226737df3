// wxOwnerDrawnButton: a push button that its class draws completely, in place of a native
// owner-drawn button (GTK's buttons draw themselves). It behaves as a push button: a left
// press captures the mouse and pushes it, the pushed state follows the pointer while the
// button is held, and a release over the button sends wxEVT_BUTTON with its id; a lost
// capture lets it go without a click. Space or Enter with the focus clicks it too. Disabled,
// it takes no input.
//
// Like a bitmap button it has a base bitmap (whether there is an icon, and its size) and
// horizontal and vertical margins. Each paint calls OnDrawItem with a buffered DC, the
// client rectangle, the pushed and the disabled state. GUI thread only.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

class wxOwnerDrawnButton : public wxControl
{
public:
    wxOwnerDrawnButton() = default;
    bool Create(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& position,
                const wxSize& size, long style, const wxValidator& validator, const wxString& name);

    const wxBitmap& GetBitmap() const { return m_bitmap; }
    void SetMargins(int x, int y);
    int GetMarginX() const { return m_marginX; }
    int GetMarginY() const { return m_marginY; }
    bool IsPushed() const { return m_pushed; }
    bool AcceptsFocus() const override { return true; }

protected:
    virtual void OnDrawItem(wxDC& dc, const wxRect& rect, bool pushed, bool disabled) = 0;
    // Fills rect with a half-tone of colour over every other pixel: the disabled look.
    static void DrawDisabledPattern(wxDC& dc, const wxRect& rect, const wxColour& colour);
    void Click();

    wxBitmap m_bitmap;
    int m_marginX = 4;
    int m_marginY = 4;

private:
    void OnPaint(wxPaintEvent& event);
    void OnButtonMouse(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void SetPushed(bool pushed);

    bool m_pushed = false;
    bool m_tracking = false;
};
