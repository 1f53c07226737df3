/*
 * Paints a push button from picture files and tracks the pointer over it. Mouse events arrive in
 * OnMouse, which feeds the tool tip, keeps the hover flag and asks for a repaint when that flag
 * changes. OnDrawItem then builds the picture in layers: parent colour, frame, icon, disabled
 * pattern, label. Later layers cover earlier ones, and one rectangle is narrowed along the way to
 * find the label's room, so the order of the steps matters.
 */
#include "ui/controls/IconicButton.h"

#include "ui/controls/ToolTipCtrl.h"
#include "ui/controls/UiPictures.h"

#include <algorithm>

#include <wx/anybutton.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/utils.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxIconicButton, wxControl);

wxArrayString SplitString(const wxString& text, const wxString& separator)
{
    // An empty separator would be found at position 0 again and again without shortening the rest,
    // so the loop below would not end; the text counts as one part instead.
    wxArrayString parts;
    if (separator.empty())
    {
        if (!text.empty())
            parts.Add(text);
        return parts;
    }
    wxString rest = text;
    for (;;)
    {
        const int at = rest.Find(separator);
        if (at == wxNOT_FOUND)
            break;
        // Position 0 means a leading or doubled separator. Splitting ",a,,b" at "," thus gives "a"
        // and "b".
        if (at > 0)
            parts.Add(rest.Left(static_cast<size_t>(at)));
        rest = rest.Mid(static_cast<size_t>(at) + separator.length());
    }
    if (!rest.empty())
        parts.Add(rest);
    return parts;
}

wxIconicButton::wxIconicButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap,
                               const wxString& iconFile, const wxString& defaultFrameFile,
                               const wxString& pressedFrameFile, const wxString& selectedFrameFile,
                               const wxString& label, const wxPoint& position, const wxSize& size, long style,
                               const wxValidator& validator, const wxString& name)
{
    Create(parent, id, bitmap, position, size, style | wxBU_LEFT, validator, name);
    snap::LoadUiImage(m_icon, iconFile.ToStdWstring());
    snap::LoadUiImage(m_defaultFrame, defaultFrameFile.ToStdWstring(), true);
    snap::LoadUiImage(m_pressedFrame, pressedFrameFile.ToStdWstring(), true);
    snap::LoadUiImage(m_selectedFrame, selectedFrameFile.ToStdWstring(), true);
    m_label = label;
    m_toolTip = new CToolTipCtrl(this);
    m_toolTip->SetMaxTipWidth(200);
    m_toolTip->Activate(true);
    Bind(wxEVT_ENTER_WINDOW, &wxIconicButton::OnMouse, this);
    Bind(wxEVT_LEAVE_WINDOW, &wxIconicButton::OnMouse, this);
    Bind(wxEVT_MOTION, &wxIconicButton::OnMouse, this);
}

wxIconicButton::~wxIconicButton()
{
    delete m_toolTip;
}

void wxIconicButton::SetToolTipText(const wxString& text)
{
    // A default-constructed button has no tool tip; the text is then not remembered either, and
    // GetToolTipText stays empty.
    if (!m_toolTip)
        return;
    m_toolTipText = text;
    m_toolTip->UpdateTipText(text);
}

wxString wxIconicButton::GetShownLabel() const
{
    return m_showLabel ? m_label : wxString();
}

void wxIconicButton::SetLabel(const wxString& label)
{
    // The label lives in m_label and is not passed to the base class. Refresh needs no erase,
    // because OnDrawItem fills the whole button first.
    m_label = label;
    Refresh(false);
}

bool wxIconicButton::IsHovered() const
{
    return m_hover && GetScreenRect().Contains(wxGetMousePosition());
}

void wxIconicButton::DrawFrame(wxDC& dc, const wxRect& rect, bool pressed)
{
    const CxImage& frame = pressed ? m_pressedFrame : IsHovered() ? m_selectedFrame : m_defaultFrame;
    snap::DrawImage(dc, frame, rect.x, rect.y, rect.width, rect.height);
}

wxString wxIconicButton::FitLabelText(wxDC& dc, int width, const wxString& text)
{
    wxString shown = text;
    // The first test measures the whole text as one line, with the "\n" marks still in it; only
    // when that is too wide is each line measured alone. A line "Rectangle region" that is too
    // wide becomes "Rectangle ..." if ten characters and the dots fit, and lines that fit stay as
    // they are.
    if (dc.GetTextExtent(shown).x > width)
        for (const wxString& part : SplitString(text, "\\n"))
            if (dc.GetTextExtent(part).x > width)
            {
                // Ten characters and "..." can still be too wide (a short word never gets
                // shorter by that): then fewer, down to one, so that the dots show.
                size_t keep = std::min<size_t>(10, part.length());
                while (keep > 1 && dc.GetTextExtent(part.Left(keep) + "...").x > width)
                    --keep;
                shown.Replace(part, part.Left(keep) + "...");
            }
    // The marks become real line breaks last, since the splitting above looks for the two
    // characters.
    shown.Replace("\\n", "\n");
    return shown;
}

void wxIconicButton::FitLabel(wxDC& dc, const wxRect& rect, const wxString& text, const wxColour& colour)
{
    const wxFont oldFont = dc.GetFont();
    const int oldMode = dc.GetBackgroundMode();
    const wxColour oldColour = dc.GetTextForeground();
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(colour);
    const wxFont base = GetFont();
    // The font must be selected before FitLabelText is called, because that measures with the font
    // currently in dc.
    dc.SetFont(wxFont(base.GetPointSize(), base.GetFamily(), wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    dc.DrawLabel(FitLabelText(dc, rect.width, text), rect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    dc.SetFont(oldFont);
    dc.SetBackgroundMode(oldMode);
    dc.SetTextForeground(oldColour);
}

void wxIconicButton::OnDrawItem(wxDC& dc, const wxRect& item, bool pushed, bool disabled)
{
    // The parent's colour goes down first, so it shows wherever the frame picture draws nothing.
    const wxColour ground = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ground));
    dc.DrawRectangle(item);
    DrawFrame(dc, item, pushed);
    wxRect rect = item;
    const bool icon = m_bitmap.IsOk();
    // The margin is subtracted because it is added again when the icon is drawn. In a button 100
    // wide with a bitmap of 32 and a margin of 4, x is 50 - 16 - 4 = 30 and the icon lands at 34,
    // with 34 pixels left on either side.
    if (!m_showLabel && icon)
        rect.x = GetSize().x / 2 - m_bitmap.GetWidth() / 2 - m_marginX;
    // The frame is already drawn, so only the icon and the label move by the pixel.
    if (pushed)
        rect.Offset(1, 1);
    if (icon)
    {
        // A disabled button's icon is grey, whatever its colours (a red one would look usable);
        // its background, the colour of its top-left pixel, stays.
        CxImage grey;
        if (disabled && m_icon.IsValid())
        {
            grey.Copy(m_icon);
            const long w = long(grey.GetWidth()), h = long(grey.GetHeight());
            // CxImage counts rows from the bottom, so y = h - 1 is the top row.
            const RGBQUAD back = grey.GetPixelColor(0, h - 1, false);
            for (long y = 0; y < h; ++y)
                for (long x = 0; x < w; ++x)
                {
                    const RGBQUAD c = grey.GetPixelColor(x, y, false);
                    if (c.rgbRed == back.rgbRed && c.rgbGreen == back.rgbGreen && c.rgbBlue == back.rgbBlue)
                        continue;
                    // The weights add up to 100, so the result stays within 0 to 255; pure red
                    // gives 255 * 30 / 100 = 76.
                    const auto level =
                        static_cast<BYTE>((c.rgbRed * 30 + c.rgbGreen * 59 + c.rgbBlue * 11) / 100);
                    grey.SetPixelColor(x, y, RGB(level, level, level));
                }
        }
        const CxImage& shown = grey.IsValid() ? grey : m_icon;
        // The picture drawn is m_icon at its own size, while centring and the label's position are
        // computed from m_bitmap. The two line up only when they have the same size.
        snap::DrawImage(dc, shown, rect.x + m_marginX, rect.y + m_marginY, static_cast<int>(shown.GetWidth()),
                        static_cast<int>(shown.GetHeight()));
        rect.x += m_marginX;
    }
    // The pattern covers frame and icon; the label comes afterwards and stays free of it.
    if (disabled)
        DrawDisabledPattern(dc, item, ground);
    if (m_showLabel)
    {
        if (icon)
        {
            // With an item 120 wide at x 0, a margin of 4 and a bitmap of 32, rect.x goes from 4
            // to 40 and the width from 120 to 84; the limit at the button's edge then makes it 80.
            const int grow = m_bitmap.GetWidth() + m_marginX;
            rect.x += grow;
            rect.width -= grow;
        }
        // The icon's margin moved the label's room right: measured against the room as it was,
        // a label that does not fit would be cut at the button's edge instead of shortened.
        rect.width = std::min(rect.width, item.GetRight() + 1 - rect.x);
        const wxColour colour =
            disabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT) : GetForegroundColour();
        FitLabel(dc, rect, GetShownLabel(), colour);
    }
}

wxSize wxIconicButton::DoGetBestSize() const
{
    if (!m_bitmap.IsOk())
        return wxSize(0, 0);
    return wxSize(m_bitmap.GetWidth() + 2 * m_marginX, m_bitmap.GetHeight() + 2 * m_marginY);
}

void wxIconicButton::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    // A leave while a modal dialog disables the button still ends the highlight.
    if (!IsEnabled() && !event.Leaving())
        return;
    if (m_toolTip)
    {
        if (event.Moving())
            m_toolTip->SetDelayTime(CToolTipCtrl::TTDT_AUTOPOP, 10000);
        m_toolTip->RelayEvent(event);
    }
    // Testing the flag avoids a second repaint when another enter arrives without a leave between.
    if (event.Entering() && !m_hover)
    {
        m_hover = 1;
        Refresh(false);
    }
    else if (event.Leaving())
    {
        if (m_toolTip)
            m_toolTip->Pop();
        if (m_hover)
        {
            m_hover = 0;
            Refresh(false);
        }
    }
}
