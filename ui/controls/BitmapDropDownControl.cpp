/*
 * Paints a toolbar button from a picture, a label and an arrow, and turns mouse presses into
 * queued click events. Create loads the picture and takes its dimensions as the image box;
 * CalcBestSize derives the control's size from box, label and margins, and OnPaint lays everything
 * out by that same size. OnMouse keeps the hover and pressed flags in step with the mouse capture,
 * and the next paint shows them. Code that changes the box, the label or the arrow must refit the
 * control afterwards.
 */
#include "ui/controls/BitmapDropDownControl.h"

#include "ui/controls/ToolTipCtrl.h"
#include "ui/controls/UiPictures.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/utils.h>

wxDEFINE_EVENT(wxEVT_BITMAPDROPDOWN_CLICKED, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(wxBitmapDropDownControl, wxControl);

wxBEGIN_EVENT_TABLE(wxBitmapDropDownControl, wxControl) EVT_PAINT(wxBitmapDropDownControl::OnPaint)
    EVT_ERASE_BACKGROUND(wxBitmapDropDownControl::OnEraseBackground)
        EVT_MOUSE_EVENTS(wxBitmapDropDownControl::OnMouse)
            EVT_MOUSE_CAPTURE_LOST(wxBitmapDropDownControl::OnCaptureLost) wxEND_EVENT_TABLE()

                namespace
{
    const wxColour kDisabledText(100, 100, 100);

    // A downward triangle seven pixels wide, centred in 13 x 4, on a transparent ground.
    wxBitmap MakeArrowBitmap()
    {
        // White serves as the mask colour, so the picture is filled with it first and just the
        // black arrow pixels stay visible.
        wxImage image(13, 4, true);
        image.SetMaskColour(255, 255, 255);
        image.SetRGB(wxRect(0, 0, 13, 4), 255, 255, 255);
        // First and last column of each row: 7, 5, 3 and 1 pixels wide, centred on column 6 of 0
        // to 12.
        const int spans[4][2] = {{3, 9}, {4, 8}, {5, 7}, {6, 6}};
        for (int row = 0; row < 4; ++row)
            for (int x = spans[row][0]; x <= spans[row][1]; ++x)
                image.SetRGB(x, row, 0, 0, 0);
        return wxBitmap(image);
    }
} // namespace

wxBitmapDropDownControl::wxBitmapDropDownControl() = default;

wxBitmapDropDownControl::wxBitmapDropDownControl(const wxString& bitmapName, wxWindow* parent, wxWindowID id,
                                                 const wxString& label, bool separator, const wxSize& size,
                                                 const wxBitmap& bitmap, const wxPoint& position, long style)
    : m_bitmapName(bitmapName), m_separator(separator)
{
    // Runs inside the constructor, so the virtual calls that Create makes, such as GetDisplayImage
    // and Reset, reach this class's versions and not those of a derived class.
    Create(parent, id, label, bitmap, position, size, style);
    m_toolTip = new CToolTipCtrl(this);
    m_toolTip->SetMaxTipWidth(200);
    m_toolTip->SetDelayTime(CToolTipCtrl::TTDT_RESHOW, 50);
    m_toolTip->Activate(true);
}

wxBitmapDropDownControl::~wxBitmapDropDownControl()
{
    // wxWidgets does not allow a window to be destroyed while it holds the mouse capture.
    ReleaseMouseIfHeld();
    delete m_toolTip;
}

bool wxBitmapDropDownControl::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxBitmap&,
                                     const wxPoint& position, const wxSize& size, long style)
{
    if (!wxControl::Create(parent, id, position, size, style | wxBORDER_NONE, wxDefaultValidator, "panel"))
        return false;
    // wxAutoBufferedPaintDC needs this style; OnPaint then fills the ground itself and nothing is
    // erased beforehand, which avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(parent ? parent->GetBackgroundColour() : *wxLIGHT_GREY);
    m_arrowBitmap = MakeArrowBitmap();
    m_label = label;
    snap::LoadUiImage(m_image, m_bitmapName.ToStdWstring());
    const CxImage shown = GetDisplayImage();
    m_imageWidth = static_cast<int>(shown.GetWidth());
    m_imageHeight = static_cast<int>(shown.GetHeight());
    // Fits the window to picture and label, so the size passed in is replaced here.
    Reset();
    return true;
}

CxImage wxBitmapDropDownControl::GetDisplayImage()
{
    CxImage copy;
    // Without a loaded picture the result is an empty CxImage; CalcBestSize tests IsValid before
    // it uses the dimensions.
    if (m_image.IsValid())
        copy.Copy(m_image);
    return copy;
}

void wxBitmapDropDownControl::SetCurrentItem(int item)
{
    m_currentItem = item;
}

void wxBitmapDropDownControl::SendCommand(int item)
{
    wxCommandEvent event(wxEVT_BITMAPDROPDOWN_CLICKED, GetId());
    event.SetInt(item);
    // Queued and not processed at once: the handlers run after the mouse handling has returned,
    // with the capture and the pressed state already settled.
    GetEventHandler()->AddPendingEvent(event);
}

void wxBitmapDropDownControl::OnDropDown()
{
    SendCommand(m_currentItem);
}

void wxBitmapDropDownControl::Reset()
{
    SetCurrentItem(0);
    m_hover = false;
    m_pressed = false;
    m_showLabel = true;
    ShowDropDownArrow(true);
    FitToBestSize();
    Refresh(false);
}

void wxBitmapDropDownControl::FitToBestSize()
{
    const wxSize best = CalcBestSize();
    // The minimum size keeps a sizer from squeezing the control, and dropping the cached best size
    // makes the next layout ask again.
    SetSize(best);
    SetMinSize(best);
    InvalidateBestSize();
}

void wxBitmapDropDownControl::ShowDropDownArrow(bool show)
{
    m_showArrow = show;
    FitToBestSize();
}

void wxBitmapDropDownControl::SetToolTipText(const wxString& text)
{
    // A control made with the default constructor has no tip window, and the text is then not
    // stored either.
    if (!m_toolTip)
        return;
    m_toolTipText = text;
    m_toolTip->UpdateTipText(text);
}

int wxBitmapDropDownControl::GetArrowWidth()
{
    // Zero also switches off the arrow's hit area, its dividing line and the pressed frame, which
    // test this width.
    return m_showArrow && m_arrowBitmap.IsOk() && !m_separator ? m_arrowBitmap.GetWidth() : 0;
}

int wxBitmapDropDownControl::GetArrowHeight()
{
    return m_showArrow && m_arrowBitmap.IsOk() ? m_arrowBitmap.GetHeight() : 0;
}

bool wxBitmapDropDownControl::IsMouseInside()
{
    // Asks for the pointer's present place on the screen, which may differ from the position
    // stored in the event being handled.
    const wxPoint mouse = wxGetMousePosition();
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    const wxSize size = GetClientSize();
    return origin.x <= mouse.x && mouse.x <= origin.x + size.x && origin.y <= mouse.y &&
           mouse.y <= origin.y + size.y;
}

wxSize wxBitmapDropDownControl::LabelExtent()
{
    if (m_label.empty() || !m_showLabel)
        return wxSize(0, 0);
    int w = 0, h = 0, descent = 0;
    GetTextExtent(m_label, &w, &h, &descent);
    return wxSize(w, h + descent);
}

wxSize wxBitmapDropDownControl::CalcBestSize()
{
    const CxImage shown = GetDisplayImage();
    if (m_separator)
    {
        // A separator is its picture plus 2 pixels on either side. With labels shown it grows by
        // the height of a sample text, to keep pace with the labelled buttons beside it.
        int width = shown.IsValid() ? static_cast<int>(shown.GetWidth()) + 4 : GetSize().x + 4;
        int height = m_imageHeight;
        if (m_showLabel)
        {
            int w = 0, h = 0;
            GetTextExtent("Text", &w, &h);
            height += h;
        }
        return wxSize(width, height);
    }
    // The label goes under the picture, so widths compete and heights add up. A 32 x 32 picture
    // with a 40 x 15 label gives width 40 and height 32 + 15 + 2 * 2 = 51, plus one more margin
    // between the two, 53.
    int width = shown.IsValid() ? m_imageWidth : 0;
    int height = shown.IsValid() ? m_imageHeight : 0;
    const wxSize label = LabelExtent();
    width = std::max(width, label.x);
    height += label.y;
    height = std::max(height, GetArrowHeight());
    height += m_border + 2 * m_margin;
    if (!m_label.empty() && shown.IsValid() && m_showLabel)
        height += m_margin;
    return wxSize(width, height);
}

wxSize wxBitmapDropDownControl::DoGetBestSize() const
{
    // CalcBestSize is not const because it calls non-const virtual getters; it assigns no member
    // itself.
    return const_cast<wxBitmapDropDownControl*>(this)->CalcBestSize();
}

bool wxBitmapDropDownControl::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    // OnMouse ignores a disabled control, so the release that would end a press never gets
    // handled; the press and its capture have to be dropped here.
    if (!enable)
    {
        m_hover = false;
        m_pressed = false;
        ReleaseMouseIfHeld();
    }
    Refresh(true);
    return changed;
}

bool wxBitmapDropDownControl::IsHovered() const
{
    return m_hover && GetScreenRect().Contains(wxGetMousePosition());
}

void wxBitmapDropDownControl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize best = CalcBestSize();
    const int W = best.x, H = best.y;
    wxWindow* parent = GetParent();
    wxWindow* grandParent = parent ? parent->GetParent() : nullptr;
    wxColour ground = parent ? parent->GetBackgroundColour() : GetBackgroundColour();
    const bool lit = IsHovered();
    // The hover look is the background colour of the window one level above the parent; without
    // such a window the button keeps its normal ground.
    if (lit && !m_separator && grandParent)
        ground = grandParent->GetBackgroundColour();
    dc.SetBackground(wxBrush(ground));
    dc.Clear();
    const CxImage shown = GetDisplayImage();
    if (m_separator)
    {
        snap::DrawImage(dc, shown, 2, 0, 2, H);
        return;
    }
    const int aw = GetArrowWidth();
    const wxSize label = LabelExtent();
    const int th = label.y;
    // Half the arrow's width moves the picture left. With W = 40 and a 32 pixel box, x is 4
    // without the arrow and (40 - 45) / 2 = -2 with it.
    const int x = (W - (m_imageWidth + aw)) / 2;
    const int y = (H - (m_imageHeight + th)) / 2;
    snap::DrawImage(dc, shown, x, y, m_imageWidth, m_imageHeight);
    if (m_showArrow && m_arrowBitmap.IsOk())
        dc.DrawBitmap(m_arrowBitmap, W - aw, (H - GetArrowHeight()) / 2, true);
    if (m_showLabel && !m_label.empty())
    {
        // Centres the label in the part left of the arrow: W = 40, a 20 pixel label and a 13 pixel
        // arrow give 20 - 16 = 4. A label too wide for that starts at most half an arrow width
        // left of the edge.
        const int tx = std::max(W / 2 - (aw + label.x) / 2, -aw / 2);
        const int ty = std::max(H - m_margin - th, 0);
        dc.SetFont(GetFont());
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        if (IsEnabled())
        {
            dc.SetTextForeground(GetForegroundColour());
            dc.DrawText(m_label, tx, ty);
        }
        else
        {
            // White one pixel down and right, then grey on top, makes the embossed look; the order
            // matters, as the grey text must cover the white.
            dc.SetTextForeground(*wxWHITE);
            dc.DrawText(m_label, tx + 1, ty + 1);
            dc.SetTextForeground(kDisabledText);
            dc.DrawText(m_label, tx, ty);
            dc.SetTextForeground(*wxBLACK);
        }
    }
    if (lit && m_showArrow && aw > 0)
    {
        dc.SetPen(wxPen(*wxLIGHT_GREY, 1));
        dc.DrawLine(W - aw, 0, W - aw, H);
    }
    // The pressed frame encloses the arrow part, whatever the hover state.
    if (m_pressed && aw > 0)
    {
        const int left = W - aw, right = W - 1, bottom = H - 1;
        dc.SetPen(wxPen(*wxLIGHT_GREY, 1));
        dc.DrawLine(left, bottom, right, bottom);
        // DrawLine leaves out its end point, hence bottom + 1 to reach the corner pixel.
        dc.DrawLine(right, 0, right, bottom + 1);
        dc.SetPen(wxPen(*wxBLACK, 1));
        dc.DrawLine(left, 0, left, bottom);
        dc.DrawLine(left, 0, right, 0);
    }
}

void wxBitmapDropDownControl::ReleaseMouseIfHeld()
{
    // ReleaseMouse asserts when this window does not hold the capture.
    if (HasCapture())
        ReleaseMouse();
}

void wxBitmapDropDownControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone at this point, so it must not be released again. wxWidgets
    // requires a window that captures the mouse to handle this event.
    m_pressed = false;
    Refresh(false);
}

void wxBitmapDropDownControl::OnMouse(wxMouseEvent& event)
{
    if (!IsEnabled())
    {
        m_hover = false;
        m_pressed = false;
        return;
    }
    // The tool tip follows the moves over the control (there is no native tip to relay to).
    if (m_toolTip)
        m_toolTip->RelayEvent(event);
    const wxSize client = GetClientSize();
    const int aw = GetArrowWidth();
    const int x = event.GetX(), y = event.GetY();
    // The limits are exclusive. A client area of 40 x 53 with a 13 pixel arrow and no border takes
    // x from 28 to 39 and y from 1 to 52.
    const bool inArrow =
        aw > 0 && client.x - m_border - aw < x && x < client.x && m_border < y && y < client.y - m_border;
    bool handled = true;
    if (event.Entering())
        m_hover = true;
    else if (event.Leaving())
    {
        if (m_toolTip)
            m_toolTip->Pop();
        // Dragging off the control cancels the press, so a release elsewhere clicks nothing.
        m_pressed = false;
        m_hover = false;
        ReleaseMouseIfHeld();
    }
    else if (event.LeftDown() || event.LeftDClick())
    {
        // The second press of a fast pair arrives as a double click instead of a button-down, so
        // both are treated as presses and quick clicks are not lost.
        if (inArrow || IsMouseInside())
        {
            m_pressed = true;
            if (!HasCapture())
                CaptureMouse();
        }
        else
        {
            m_pressed = false;
            ReleaseMouseIfHeld();
        }
        if (!IsMouseInside())
            m_hover = false;
    }
    else if (event.LeftUp())
    {
        // Only a press on the control makes a click; one that left the control is forgotten.
        const bool pressed = m_pressed;
        m_pressed = false;
        if (pressed && inArrow)
        {
            // The capture has to go before OnDropDown, because an override may open a menu, which
            // needs the mouse for itself.
            ReleaseMouseIfHeld();
            Refresh(false);
            OnDropDown();
        }
        else if (pressed && IsMouseInside())
        {
            SendCommand(m_currentItem);
            ReleaseMouseIfHeld();
        }
    }
    else
        handled = false;
    if (handled)
        Refresh(false);
    // Lets the default processing of mouse events go on as well.
    event.Skip();
}
