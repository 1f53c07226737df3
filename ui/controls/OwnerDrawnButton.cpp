/*
 * Turns paint, mouse and key events into a pushed state, repaints and a wxEVT_BUTTON. Create binds
 * the handlers, so the button reacts to nothing before it succeeds. Mouse handling changes the
 * state through SetPushed, whose repaint passes it to the subclass's OnDrawItem; a mouse release
 * and a key both end in Click.
 */
#include "ui/controls/OwnerDrawnButton.h"

#include <wx/dcbuffer.h>

bool wxOwnerDrawnButton::Create(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                                const wxPoint& position, const wxSize& size, long style,
                                const wxValidator& validator, const wxString& name)
{
    if (!wxControl::Create(parent, id, position, size, (style & ~wxBORDER_MASK) | wxBORDER_NONE, validator,
                           name))
        return false;
    // wxAutoBufferedPaintDC needs this style; the background is not erased first, so OnDrawItem
    // must cover the whole rectangle.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_bitmap = bitmap;
    Bind(wxEVT_PAINT, &wxOwnerDrawnButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &wxOwnerDrawnButton::OnButtonMouse, this);
    // The second press of a quick pair arrives as a double click, not as a left down; unbound,
    // that click would be lost.
    Bind(wxEVT_LEFT_DCLICK, &wxOwnerDrawnButton::OnButtonMouse, this);
    Bind(wxEVT_LEFT_UP, &wxOwnerDrawnButton::OnButtonMouse, this);
    Bind(wxEVT_MOTION, &wxOwnerDrawnButton::OnButtonMouse, this);
    Bind(wxEVT_KEY_UP, &wxOwnerDrawnButton::OnKey, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &wxOwnerDrawnButton::OnCaptureLost, this);
    return true;
}

void wxOwnerDrawnButton::SetMargins(int x, int y)
{
    m_marginX = x;
    m_marginY = y;
    InvalidateBestSize();
    Refresh(false);
}

void wxOwnerDrawnButton::DrawDisabledPattern(wxDC& dc, const wxRect& rect, const wxColour& colour)
{
    dc.SetPen(wxPen(colour, 1));
    // Odd rows start one pixel further right: with rect.x 0, row 0 gets x = 0, 2, 4 and row 1 gets
    // 1, 3, 5.
    for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
        for (int x = rect.x + (y & 1); x < rect.GetRight() + 1; x += 2)
            dc.DrawPoint(x, y);
}

void wxOwnerDrawnButton::Click()
{
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void wxOwnerDrawnButton::SetPushed(bool pushed)
{
    if (pushed != m_pushed)
    {
        m_pushed = pushed;
        Refresh(false);
    }
}

void wxOwnerDrawnButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    OnDrawItem(dc, wxRect(GetClientSize()), m_pushed, !IsEnabled());
}

void wxOwnerDrawnButton::OnButtonMouse(wxMouseEvent& event)
{
    event.Skip();
    if (!IsEnabled())
        return;
    const bool over = wxRect(GetClientSize()).Contains(event.GetPosition());
    if (event.LeftDown() || event.LeftDClick())
    {
        m_tracking = true;
        if (!HasCapture())
            CaptureMouse();
        SetPushed(true);
    }
    else if (event.LeftUp() && m_tracking)
    {
        // Tracking, capture and pushed look end before Click, so a handler that opens a dialog
        // does not run with the mouse still captured.
        m_tracking = false;
        if (HasCapture())
            ReleaseMouse();
        SetPushed(false);
        if (over)
            Click();
    }
    else if (event.Dragging() && m_tracking)
        SetPushed(over);
}

void wxOwnerDrawnButton::OnKey(wxKeyEvent& event)
{
    if (IsEnabled() && (event.GetKeyCode() == WXK_SPACE || event.GetKeyCode() == WXK_RETURN))
        Click();
    else
        event.Skip();
}

// The capture is already gone, so it is not released here; with tracking cleared, a later left up
// clicks nothing.
void wxOwnerDrawnButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_tracking = false;
    SetPushed(false);
}
