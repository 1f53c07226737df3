#include "ui/controls/ColourPopup.h"

#include "ui/controls/ColourPicker.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <mutex>

#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/tooltip.h>

namespace
{
constexpr COLORREF Rgb(unsigned rgb)
{
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

const snap::PaletteColour kPalette[snap::kPaletteSize] = {
    {L"Black", Rgb(0x000000)},
    {L"Brown", Rgb(0xA52A00)},
    {L"Dark Olive Green", Rgb(0x004040)},
    {L"Dark Green", Rgb(0x005500)},
    {L"Dark Teal", Rgb(0x00005E)},
    {L"Dark blue", Rgb(0x00008B)},
    {L"Indigo", Rgb(0x4B0082)},
    {L"Dark grey", Rgb(0x282828)},
    {L"Dark red", Rgb(0x8B0000)},
    {L"Orange", Rgb(0xFF6820)},
    {L"Dark yellow", Rgb(0x8B8B00)},
    {L"Green", Rgb(0x009300)},
    {L"Teal", Rgb(0x388E8E)},
    {L"Blue", Rgb(0x0000FF)},
    {L"Blue-grey", Rgb(0x7B7BC0)},
    {L"Grey - 40", Rgb(0x666666)},
    {L"Red", Rgb(0xFF0000)},
    {L"Light orange", Rgb(0xFFAD5B)},
    {L"Lime", Rgb(0x32CD32)},
    {L"Sea green", Rgb(0x3CB371)},
    {L"Aqua", Rgb(0x7FFFD4)},
    {L"Light blue", Rgb(0x7D9EC0)},
    {L"Violet", Rgb(0x800080)},
    {L"Grey - 50", Rgb(0x7F7F7F)},
    {L"Pink", Rgb(0xFFC0CB)},
    {L"Gold", Rgb(0xFFD700)},
    {L"Yellow", Rgb(0xFFFF00)},
    {L"Bright green", Rgb(0x00FF00)},
    {L"Turquoise", Rgb(0x40E0D0)},
    {L"Skyblue", Rgb(0xC0FFFF)},
    {L"Plum", Rgb(0x480048)},
    {L"Light grey", Rgb(0xC0C0C0)},
    {L"Rose", Rgb(0xFFE4E1)},
    {L"Tan", Rgb(0xD2B48C)},
    {L"Light yellow", Rgb(0xFFFFE0)},
    {L"Pale green ", Rgb(0x98FB98)},
    {L"Pale turquoise", Rgb(0xAFEEEE)},
    {L"Pale blue", Rgb(0x68838B)},
    {L"Lavender", Rgb(0xE6E6FA)},
    {L"White", Rgb(0xFFFFFF)},
};

std::mutex g_dialogLock;
snap::ColorDialogHandler g_dialogHandler;

wxColour FromColorRef(COLORREF colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

int EdgeWidth()
{
    const int edge = wxSystemSettings::GetMetric(wxSYS_EDGE_X);
    return edge > 0 ? edge : 2;
}

// Windows' DrawEdge: a raised inner edge (light top-left, shadow bottom-right) or a sunken
// outer one (the other way round), one pixel each.
void DrawEdge(wxDC& dc, const snap::CellBox& r, bool raised)
{
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
    dc.SetPen(wxPen(raised ? light : shadow));
    dc.DrawLine(r.left, r.bottom - 1, r.left, r.top);
    dc.DrawLine(r.left, r.top, r.right - 1, r.top);
    dc.SetPen(wxPen(raised ? shadow : light));
    dc.DrawLine(r.right - 1, r.top, r.right - 1, r.bottom - 1);
    dc.DrawLine(r.left, r.bottom - 1, r.right, r.bottom - 1);
}

void Fill(wxDC& dc, const snap::CellBox& r, const wxColour& colour)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

snap::CellBox Shrunk(snap::CellBox r, int by)
{
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}
} // namespace

namespace snap
{
const PaletteColour* GetPalette()
{
    return kPalette;
}

void SetColorDialogHandler(ColorDialogHandler handler)
{
    std::lock_guard<std::mutex> lock(g_dialogLock);
    g_dialogHandler = std::move(handler);
}

ColourPopupLayout ColourPopupLayout::Make(int parentWidth, int margin, int textWidth, int textHeight,
                                          bool hasAuto, bool hasMore)
{
    ColourPopupLayout l;
    l.margin = margin;
    l.box = 18 - 2 * margin - 2 < 5 ? 2 * margin + 7 : 18;
    l.hasAuto = hasAuto;
    l.hasMore = hasMore;
    int tw = 0, th = 0;
    if (hasAuto || hasMore)
    {
        tw = textWidth + 2 * margin;
        th = textHeight + 4 * margin + 2;
    }
    // A picker narrower than one cell still gets one column.
    l.columns = std::max(parentWidth / l.box, 1);
    l.rows = kPaletteSize / l.columns + (kPaletteSize % l.columns ? 1 : 0);
    l.width = l.columns * l.box + 2 * margin;
    l.height = l.rows * l.box + 2 * margin;
    if (hasAuto)
    {
        l.width = std::max(l.width, tw);
        const int wide = l.width - 2 * margin;
        l.autoRect = {margin, margin, margin + wide, 2 * margin + th};
        l.height += l.autoRect.Height() + 2 * margin;
    }
    if (hasMore)
    {
        l.width = std::max(l.width, tw);
        const int wide = l.width - 2 * margin;
        l.moreRect = {margin, l.height, margin + wide, l.height + margin + th};
        l.height += l.moreRect.Height() + 2 * margin;
    }
    return l;
}

bool ColourPopupLayout::CellRect(int cell, CellBox& rect) const
{
    if (cell == kMoreCell && hasMore)
    {
        rect = moreRect;
        return true;
    }
    if (cell == kAutoCell && hasAuto)
    {
        rect = autoRect;
        return true;
    }
    if (cell < 0 || cell >= kPaletteSize)
        return false;
    const int left = (cell % columns) * box + margin;
    int top = (cell / columns) * box + margin;
    if (hasAuto)
        top += autoRect.Height() + margin;
    rect = {left, top, left + box, top + box};
    return true;
}

int ColourPopupLayout::CellAt(int row, int column) const
{
    if ((row == kMoreCell || column == kMoreCell) && hasMore)
        return kMoreCell;
    if ((row == kAutoCell || column == kAutoCell) && hasAuto)
        return kAutoCell;
    if (row < 0 || column < 0 || row >= rows || column >= columns || row * columns + column >= kPaletteSize)
        return kNoCell;
    return row * columns + column;
}

int ColourPopupLayout::HitTest(int x, int y) const
{
    x -= margin;
    y -= margin;
    if (hasMore && moreRect.Contains(x, y))
        return kMoreCell;
    if (hasAuto && autoRect.Contains(x, y))
        return kAutoCell;
    if (hasAuto)
        y -= autoRect.Height();
    if (x < 0 || y < 0)
        return kNoCell;
    return CellAt(y / box, x / box);
}

int ColourPopupLayout::KeyTarget(int cell, int key) const
{
    const int last = kPaletteSize - 1;
    const int fallbackForward = hasMore ? kMoreCell : hasAuto ? kAutoCell : 0;
    const int fallbackBackward = hasAuto ? kAutoCell : hasMore ? kMoreCell : last;
    const int row = cell >= 0 ? cell / columns : kNoCell;
    const int column = cell >= 0 ? cell % columns : kNoCell;
    switch (key)
    {
    case WXK_DOWN:
        if (cell == kAutoCell)
            return 0;
        if (cell == kMoreCell)
            return hasAuto ? kAutoCell : 0;
        {
            const int next = CellAt(row + 1, column);
            return next >= 0 ? next : fallbackForward;
        }
    case WXK_UP:
        if (cell == kAutoCell)
            return hasMore ? kMoreCell : last;
        if (cell == kMoreCell)
            return last;
        return row > 0 ? CellAt(row - 1, column) : fallbackBackward;
    case WXK_RIGHT:
        if (cell == kAutoCell)
            return 0;
        if (cell == kMoreCell)
            return hasAuto ? kAutoCell : 0;
        {
            const int next = column < columns - 1 ? CellAt(row, column + 1) : CellAt(row + 1, 0);
            return next >= 0 ? next : fallbackForward;
        }
    case WXK_LEFT:
        if (cell == kAutoCell)
            return hasMore ? kMoreCell : last;
        if (cell == kMoreCell)
            return last;
        if (column > 0)
            return CellAt(row, column - 1);
        if (row > 0)
            return CellAt(row - 1, columns - 1);
        return fallbackBackward;
    default:
        return cell;
    }
}

int ColourPopupLayout::ChosenFor(COLORREF colour) const
{
    if (colour == kColourDefault && hasAuto)
        return kAutoCell;
    for (int i = 0; i < kPaletteSize; ++i)
        if (kPalette[i].colour == colour)
            return i;
    return hasMore ? kMoreCell : kNoCell;
}
} // namespace snap

CColorDialog::CColorDialog(COLORREF initial, DWORD, wxWindow* owner) : m_colour(initial), m_owner(owner) {}

int CColorDialog::DoModal()
{
    snap::ColorDialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_dialogLock);
        handler = g_dialogHandler;
    }
    if (handler)
    {
        COLORREF chosen = m_colour;
        const int result = handler(m_colour, chosen);
        if (result == IDOK)
            m_colour = chosen;
        return result == IDOK ? IDOK : IDCANCEL;
    }
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(FromColorRef(m_colour));
    wxColourDialog dialog(m_owner, &data);
    if (dialog.ShowModal() != wxID_OK)
        return IDCANCEL;
    const wxColour chosen = dialog.GetColourData().GetColour();
    m_colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
    return IDOK;
}

CColourPopup::CColourPopup() = default;

bool CColourPopup::Create(int x, int y, COLORREF colour, wxColourPicker* picker,
                          const std::wstring& automaticText, const std::wstring& moreColoursText)
{
    m_picker = picker;
    m_initialColour = m_colour = colour;
    if (!wxPopupTransientWindow::Create(picker->GetParent(), wxBORDER_NONE))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_automaticText = automaticText;
    m_moreColoursText = moreColoursText;
    int textWidth = 0, textHeight = 0;
    for (const std::wstring& text : {m_automaticText, m_moreColoursText})
        if (!text.empty())
        {
            const wxSize extent = GetTextExtent(wxString(text));
            textWidth = std::max(textWidth, extent.x);
            textHeight = std::max(textHeight, extent.y);
        }
    m_layout = snap::ColourPopupLayout::Make(picker->GetSize().x, EdgeWidth(), textWidth, textHeight,
                                             !m_automaticText.empty(), !m_moreColoursText.empty());
    // The left edge is the picker's; a popup that would reach below the screen opens above.
    wxRect screen;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        screen.Union(wxDisplay(i).GetGeometry());
    const wxRect pickerRect = picker->GetScreenRect();
    int top = y;
    if (top + m_layout.height > screen.GetHeight())
        top -= m_layout.height + pickerRect.height;
    SetSize(pickerRect.x, top, m_layout.width, m_layout.height);
    (void)x;
    m_chosen = m_layout.ChosenFor(colour);
    // The transient window grabs the pointer for its one child, which paints the cells.
    m_canvas =
        new wxWindow(this, wxID_ANY, wxPoint(0, 0), wxSize(m_layout.width, m_layout.height), wxBORDER_NONE);
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_canvas->SetFont(GetFont());
    m_canvas->Bind(wxEVT_PAINT, &CColourPopup::OnPaint, this);
    m_canvas->Bind(wxEVT_MOTION, &CColourPopup::OnMotion, this);
    m_canvas->Bind(wxEVT_LEFT_DOWN, &CColourPopup::OnLeftDown, this);
    // The window's grab may bring the keys here rather than to the picker's label.
    const auto keys = [this](wxKeyEvent& event)
    {
        if (!HandleKey(event.GetKeyCode()))
            event.Skip();
    };
    m_canvas->Bind(wxEVT_KEY_DOWN, keys);
    Bind(wxEVT_KEY_DOWN, keys);
    Popup(nullptr);
    return true;
}

void CColourPopup::Highlight(int cell)
{
    m_automaticChosen = false;
    if (cell > snap::kPaletteSize)
        cell = snap::kMoreCell;
    m_highlighted = cell;
    if (m_canvas)
        m_canvas->Refresh(false);
    if (cell == snap::kAutoCell)
    {
        m_colour = kColourNone;
        m_automaticChosen = true;
    }
    else if (cell >= 0 && cell < snap::kPaletteSize)
    {
        m_colour = snap::GetPalette()[cell].colour;
        if (m_canvas)
            m_canvas->SetToolTip(wxString(VarnelGetTranslation(snap::GetPalette()[cell].name)));
    }
}

void CColourPopup::OnMotion(wxMouseEvent& event)
{
    const int cell = m_layout.HitTest(event.GetX(), event.GetY());
    if (cell != snap::kNoCell && cell != m_highlighted)
        Highlight(cell);
}

void CColourPopup::OnLeftDown(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    const bool inside = at.x >= 0 && at.y >= 0 && at.x < GetSize().x && at.y < GetSize().y;
    EndSelection(inside);
}

bool CColourPopup::HandleKey(int keyCode)
{
    switch (keyCode)
    {
    case WXK_UP:
    case WXK_DOWN:
    case WXK_LEFT:
    case WXK_RIGHT:
        Highlight(m_layout.KeyTarget(m_highlighted, keyCode));
        return true;
    case WXK_ESCAPE:
        m_colour = m_initialColour;
        EndSelection(false);
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    case WXK_SPACE:
        EndSelection(true);
        return true;
    default:
        return false;
    }
}

void CColourPopup::OnDismiss()
{
    // A press outside the popup, or the program losing the focus.
    if (!m_childDialogVisible)
        EndSelection(false);
}

void CColourPopup::EndSelection(bool choice)
{
    if (m_ended)
        return;
    m_ended = true;
    if (choice && m_highlighted == snap::kMoreCell)
    {
        m_childDialogVisible = true;
        Hide();
        CColorDialog dialog(m_initialColour, 258, m_picker);
        if (dialog.DoModal() == IDOK)
            m_colour = dialog.GetColor();
        else
            choice = false;
        m_childDialogVisible = false;
    }
    if (!choice)
        m_colour = m_initialColour;
    if (m_picker && choice)
    {
        const std::wstring name =
            m_highlighted >= 0 && m_highlighted < snap::kPaletteSize
                ? std::wstring(VarnelGetTranslation(snap::GetPalette()[m_highlighted].name))
                : std::wstring();
        m_picker->SetAutomatic(m_automaticChosen);
        m_picker->SetColour(m_colour, name);
    }
    if (m_picker)
        m_picker->PopupGone(this);
    if (IsShown())
        Dismiss();
    Destroy();
}

void CColourPopup::DrawCell(wxDC& dc, int cell)
{
    snap::CellBox r{};
    if (!m_layout.CellRect(cell, r))
        return;
    const int margin = m_layout.margin;
    const bool lit = cell == m_highlighted;
    const bool chosen = cell == m_chosen;
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_3DFACE);
    const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW);
    if (cell == snap::kMoreCell || cell == snap::kAutoCell)
    {
        snap::CellBox area = r;
        if (cell == snap::kMoreCell)
        {
            area.top += 2 * margin;
            Fill(dc, area, face);
            dc.SetPen(wxPen(shadow));
            dc.DrawLine(r.left + 2 * margin, r.top, r.right - 2 * margin, r.top);
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT)));
            dc.DrawLine(r.left + 2 * margin, r.top + 1, r.right - 2 * margin, r.top + 1);
        }
        else
            Fill(dc, area, face);
        area = Shrunk(area, 1);
        Fill(dc, area, chosen && !lit ? light : face);
        if (cell == snap::kAutoCell)
        {
            dc.SetPen(wxPen(shadow));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            const snap::CellBox inner = Shrunk(area, 2 * margin);
            dc.DrawRectangle(inner.left, inner.top, inner.right - inner.left, inner.bottom - inner.top);
        }
        if (lit)
            DrawEdge(dc, area, true);
        else if (chosen)
            DrawEdge(dc, area, false);
        const std::wstring& text = cell == snap::kMoreCell ? m_moreColoursText : m_automaticText;
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawLabel(wxString(text),
                     wxRect(area.left, area.top, area.right - area.left, area.bottom - area.top),
                     wxALIGN_CENTRE);
        return;
    }
    Fill(dc, r, chosen && !lit ? wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT) : face);
    if (lit)
        DrawEdge(dc, r, true);
    else if (chosen)
        DrawEdge(dc, r, false);
    const snap::CellBox swatch = Shrunk(r, margin + 1);
    dc.SetPen(wxPen(shadow));
    dc.SetBrush(wxBrush(FromColorRef(snap::GetPalette()[cell].colour)));
    dc.DrawRectangle(swatch.left, swatch.top, swatch.right - swatch.left, swatch.bottom - swatch.top);
}

void CColourPopup::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_canvas);
    dc.SetFont(GetFont());
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    DrawCell(dc, snap::kAutoCell);
    for (int i = 0; i < snap::kPaletteSize; ++i)
        DrawCell(dc, i);
    DrawCell(dc, snap::kMoreCell);
    const wxSize size = GetClientSize();
    DrawEdge(dc, {0, 0, size.x, size.y}, true);
}
