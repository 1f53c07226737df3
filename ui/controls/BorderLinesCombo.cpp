/*
 * Shows a choice of line widths as text with a bar of that thickness, by laying a self-drawn label
 * over a read-only native combo and opening its own list in a popup. The entries are kept in
 * m_names and m_records, which share one index and are filled and emptied together. The label
 * takes the focus and the keys, also for an open list; label and list both end in Select, which
 * moves the indexes and can notify. LoadItems and SaveValue tie the choice to the bound options. A
 * non-null m_popup means the list is open, and it is cleared before the window is destroyed.
 */
#include "ui/controls/BorderLinesCombo.h"

#include "ui/controls/OptionBinding.h"

#include "framework/ProgramOptions.h"
#include "platform/win32/headless/CaughtException.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/renderer.h>
#include <wx/settings.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxBorderLinesCombo, wxBaseComboBox);

namespace
{
// The drop button's share of the combo's width, drawn by the label.
constexpr int kArrowWidth = 25;
// A click in the work area's last pixels opens nothing.
constexpr int kLeastRoom = 21;
} // namespace

namespace snap
{
int LinePopupHeight(int itemHeight, size_t count, int limit)
{
    if (count == 0)
        return -1;
    // Two pixels are added per entry: five entries of 18 pixels ask for 100, and a limit of 80
    // cuts that to 80.
    return std::min((itemHeight + 2) * int(count), limit);
}

wxSize LineComboBestSize(int maxTextWidth, int maxTextHeight, int maxLineLength, int maxValue,
                         int extraHeight)
{
    // With text 40 x 16, lines of 75, a thickest value of 10 and 4 extra, the width is 40 + 8 + 75
    // = 123 and the height max(16, 10) + 4 = 20, raised to the least height of 21.
    const int width = maxTextWidth + (maxTextWidth != 0 ? 8 : 0) + maxLineLength;
    const int height = std::max(std::max(maxTextHeight, maxValue) + extraHeight, 21);
    return wxSize(width, height);
}

int FindLineValue(const std::vector<LineRecord>& records, int value)
{
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].value == value)
            return int(i);
    // An unknown value falls back to the first entry. An empty list gives 0 as well, so the result
    // is no proof that an entry exists.
    return 0;
}

int AdjacentLine(int selection, size_t count, bool forward)
{
    if (count == 0)
        return -1;
    const int last = int(count) - 1;
    // Without a valid selection, stepping forward starts at the first entry and stepping back at
    // the last. Otherwise the ends wrap: of five entries, 4 goes forward to 0 and 0 goes back to
    // 4.
    if (selection < 0 || selection > last)
        return forward ? 0 : last;
    if (forward)
        return selection == last ? 0 : selection + 1;
    return selection == 0 ? last : selection - 1;
}

int StepListRow(int row, int step, size_t count)
{
    if (count == 0)
        return -1;
    // Stops at the ends instead of wrapping; a row of -1 lands on 0 in either direction. The test
    // for zero above is needed because clamp requires an upper limit no lower than the lower one.
    return std::clamp(row + step, 0, int(count) - 1);
}
} // namespace snap

// ---- label

wxComboLabel::wxComboLabel(wxBorderLinesCombo* combo)
    : wxWindow(combo->GetParent(), wxID_ANY, combo->GetPosition(), combo->GetSize(),
               wxBORDER_NONE | wxWANTS_CHARS, wxT("panel")),
      m_combo(combo)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &wxComboLabel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &wxComboLabel::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &wxComboLabel::OnKeyDown, this);
}

void wxComboLabel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(m_combo->GetBackgroundColour()));
    dc.Clear();
    wxRendererNative::Get().DrawComboBoxDropButton(this, dc,
                                                   wxRect(size.x - kArrowWidth, 0, kArrowWidth, size.y),
                                                   m_combo->IsEnabled() ? 0 : int(wxCONTROL_DISABLED));
    if (HasFocus())
        wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(1, 1, size.x - kArrowWidth - 2, size.y - 2));
    const int selection = m_combo->GetSelection();
    // With nothing selected just the ground and the button are drawn. The test also guards the
    // record pointer used below, which is null for a bad index.
    if (selection < 0 || selection >= int(m_combo->GetCount()))
        return;
    // The entry sits where the native text field would, 2 pixels in.
    dc.SetDeviceOrigin(2, 2);
    // Counted from the shifted origin, so the clip ends where the button begins and long text or
    // bars cannot run over it.
    dc.SetClippingRegion(0, 0, size.x - kArrowWidth - 2, size.y - 4);
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int value = m_combo->GetRecord(selection)->value;
    // Centres the bar on the combo's height: 24 pixels and a value of 6 give 12 - 3 - 1 = 8, which
    // is row 10 of the label after the shift by 2.
    m_combo->DrawItem(dc, selection, m_combo->GetClientSize().y / 2 - value / 2 - 1, *wxBLACK);
}

void wxComboLabel::OnLeftDown(wxMouseEvent&)
{
    // Taken before the popup opens, since the open list gets its keys through the label.
    SetFocus();
    try
    {
        if (m_combo->IsPopupShown())
            m_combo->HidePopup();
        else
            m_combo->ShowPopup();
    }
    catch (...)
    {
        // An event handler of the loop: the click opens nothing.
        snap::LogCaughtException(L"Border lines");
    }
}

void wxComboLabel::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (m_combo->IsPopupShown() && m_combo->GetList())
    {
        // The popup has no focus of its own: its keys come through here.
        if (!m_combo->GetList()->HandleKey(key))
            event.Skip();
        return;
    }
    // Closed, the arrow keys change the selection at once, with wrapping and an event.
    if (key == WXK_UP)
        m_combo->SelectAdjacent(false, true);
    else if (key == WXK_DOWN)
        m_combo->SelectAdjacent(true, true);
    else if (key == WXK_TAB)
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    // Other keys are swallowed.
}

// ---- list

wxLineComboPopup::wxLineComboPopup(wxWindow* parent, wxBorderLinesCombo* combo)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxBORDER_SIMPLE,
                       wxT("panel")),
      m_combo(combo)
{
    SetBackgroundColour(combo->GetBackgroundColour());
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // At least 1, because the scroll rate must not be zero. One scroll unit is one row, so ShowRow
    // can pass row numbers to Scroll.
    const int itemHeight = std::max(combo->GetItemHeight(), 1);
    SetScrollRate(0, itemHeight);
    SetVirtualSize(-1, itemHeight * int(combo->GetCount()));
    Bind(wxEVT_PAINT, &wxLineComboPopup::OnPaint, this);
    Bind(wxEVT_MOTION, &wxLineComboPopup::OnMouse, this);
    Bind(wxEVT_LEFT_DOWN, &wxLineComboPopup::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &wxLineComboPopup::OnKeyDown, this);
}

int wxLineComboPopup::RowAt(const wxPoint& point) const
{
    const int itemHeight = m_combo->GetItemHeight();
    if (itemHeight == 0)
        return 0;
    const int y = CalcUnscrolledPosition(point).y;
    // Scrolled down two rows of 18 pixels, a point at y = 10 is 46 in the list and falls in row 46
    // / 18 = 2. Points past the last entry count as the last.
    return std::clamp(y / itemHeight, 0, std::max(int(m_combo->GetCount()) - 1, 0));
}

void wxLineComboPopup::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    const int itemHeight = std::max(m_combo->GetItemHeight(), 1);
    const wxSize client = GetClientSize();
    const wxPoint top = CalcUnscrolledPosition(wxPoint(0, 0));
    const wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    dc.SetBackground(wxBrush(window));
    dc.Clear();
    const int combo = m_combo->GetClientSize().y;
    // Draws just the rows in view, starting with one that may be cut off: with rows of 18, a top
    // of 36 and a height of 50, these are rows 2 to 4.
    for (int row = top.y / itemHeight; row < int(m_combo->GetCount()) && row * itemHeight < top.y + client.y;
         ++row)
    {
        const bool lit = row == m_pointerRow;
        // Each row gets its own origin so that DrawItem can draw from zero. This replaces the
        // scroll offset set by DoPrepareDC, hence the subtraction of top.y.
        dc.SetDeviceOrigin(0, row * itemHeight - top.y);
        dc.SetBrush(wxBrush(lit ? highlight : window));
        dc.SetPen(wxPen(lit ? highlight : window));
        dc.DrawRectangle(0, 0, client.x, itemHeight);
        dc.SetPen(*wxTRANSPARENT_PEN);
        const int value = m_combo->GetRecord(row)->value;
        m_combo->DrawItem(dc, row, combo / 2 - value / 2 - 3, lit ? *wxWHITE : *wxBLACK);
    }
    // Until a key or click has set a row, the keyboard starts from the current selection, so the
    // first Down goes to the entry after it.
    if (m_keyboardRow == -1 && m_combo->GetSelection() >= 0)
        m_keyboardRow = m_combo->GetSelection();
}

void wxLineComboPopup::OnMouse(wxMouseEvent& event)
{
    const int row = RowAt(event.GetPosition());
    // Moves within the same row repaint nothing.
    if (row != m_pointerRow)
    {
        m_pointerRow = row;
        Refresh(false);
    }
    if (event.LeftDown())
    {
        m_keyboardRow = row;
        m_combo->Select(row, true);
        // Last, because this gives up the popup that the list lives in.
        m_combo->HidePopup();
    }
}

void wxLineComboPopup::ShowRow(int row)
{
    // The highlight follows the keys, and the list scrolls to keep the row in sight.
    m_keyboardRow = row;
    m_pointerRow = row;
    const int itemHeight = std::max(m_combo->GetItemHeight(), 1);
    int firstX = 0, firstY = 0;
    GetViewStart(&firstX, &firstY);
    // Counts whole rows. With 90 pixels and rows of 18 there are 5; going to row 7 from a view
    // that starts at 0 scrolls to 7 - 5 + 1 = 3, which makes 7 the bottom row.
    const int visible = std::max(GetClientSize().y / itemHeight, 1);
    if (row < firstY)
        Scroll(-1, row);
    else if (row >= firstY + visible)
        Scroll(-1, row - visible + 1);
    Refresh(false);
}

bool wxLineComboPopup::HandleKey(int keyCode)
{
    switch (keyCode)
    {
    case WXK_UP:
    case WXK_DOWN:
        ShowRow(snap::StepListRow(m_keyboardRow, keyCode == WXK_UP ? -1 : 1, m_combo->GetCount()));
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
    {
        // HidePopup gives up this list together with its popup, so the combo and the row are
        // copied first and no member is read afterwards.
        wxBorderLinesCombo* combo = m_combo;
        const int row = m_keyboardRow;
        combo->HidePopup();
        combo->Select(row, true);
        return true;
    }
    case WXK_ESCAPE:
        m_combo->HidePopup();
        return true;
    default:
        return false;
    }
}

void wxLineComboPopup::OnKeyDown(wxKeyEvent& event)
{
    if (!HandleKey(event.GetKeyCode()))
        event.Skip();
}

// ---- popup window

DropDownPopup::DropDownPopup(wxWindow* parent) : wxPopupTransientWindow(parent, wxBORDER_NONE) {}

void DropDownPopup::OnDismiss()
{
    // Comes when wxWidgets closes the popup itself, for example on a click outside; the combo must
    // then drop its pointers, or it would take the list for open.
    if (auto* combo = dynamic_cast<wxBorderLinesCombo*>(GetParent()))
        combo->PopupGone();
}

// ---- combo

wxBorderLinesCombo::wxBorderLinesCombo(wxWindow* parent, wxWindowID id, const wxString& value,
                                       const wxPoint& pos, const wxSize& size, int n,
                                       const wxString choices[], long style, const wxValidator& validator,
                                       const wxString& name)
    : wxBaseComboBox(parent, id, value, pos, size, n, choices, style | wxCB_READONLY, validator, name)
{
    // Fixed at construction: LoadItems translates with the language bound at this moment.
    m_translator = snap::BoundLanguage();
    // The label is a child of the combo's parent, not of the combo. Position, visibility, enabled
    // state and destruction therefore do not follow by themselves and are passed on by the methods
    // below.
    m_label = new wxComboLabel(this);
    RecalcSizes();
    const wxSize best = GetBestSize();
    // A dimension of -1 takes the best size; the call goes through DoSetSize, which puts the label
    // over the combo.
    SetSize(size.x == -1 ? best.x : size.x, size.y == -1 ? best.y : size.y);
    // GTK gives a combo's own node no background (its children draw theirs): wx reads that as
    // a transparent colour, which the label would paint black. The label shows the entry where
    // a field would, on the field colour.
    wxColour face = GetBackgroundColour();
    if (!face.IsOk() || face.Alpha() != wxALPHA_OPAQUE)
        face = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    SetBackgroundColour(face);
    // Focus given to the combo moves on to the label, which handles the keys.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_label->SetFocus(); });
}

bool wxBorderLinesCombo::Show(bool show)
{
    if (m_label)
        m_label->Show(show);
    return wxBaseComboBox::Show(show);
}

bool wxBorderLinesCombo::Enable(bool enable)
{
    if (m_label)
    {
        m_label->Enable(enable);
        m_label->Refresh(false);
    }
    return wxBaseComboBox::Enable(enable);
}

wxBorderLinesCombo::~wxBorderLinesCombo()
{
    // A combo destroyed on its own would leave its label behind in the parent; one already being
    // torn down is left alone.
    if (m_label && !m_label->IsBeingDeleted())
        m_label->Destroy();
    if (m_popup)
    {
        m_popup->Destroy();
        m_popup = nullptr;
    }
}

void wxBorderLinesCombo::LoadItems(const std::wstring& path)
{
    Clear();
    CProgramOptions* options = snap::BoundOptions();
    if (!options)
        return;
    int stored = 0;
    try
    {
        // A stored value that cannot be read as a number counts as 0, so loading goes on.
        stored = static_cast<int>(options->GetAttribute(path.c_str(), L"Value"));
    }
    catch (...)
    {
        stored = 0;
    }
    int chosen = 0;
    for (const OptionEntryMap& entry : options->ReadChildValues(path.c_str()))
    {
        const auto name = entry.find(CString(L"Name"));
        const auto value = entry.find(CString(L"Value"));
        const std::wstring text = snap::TranslateWith(
            m_translator, name == entry.end() ? std::wstring() : std::wstring(name->second));
        int number = 0;
        try
        {
            // The conversion throws for text that is no number; such an entry stays in the list
            // with the value 0, as does one without a value.
            number = value == entry.end() ? 0 : static_cast<int>(_variant_t(value->second.GetString()));
        }
        catch (...)
        {
            number = 0;
        }
        Append(wxString(text), number);
        // Of several entries with the stored value the last wins, and without a match the first
        // entry is chosen. Stored 3 with entries 1, 3 and 5 chooses index 1.
        if (number == stored)
            chosen = int(m_records.size()) - 1;
    }
    // Loading is no choice of the user's, so no event is sent; with the committed index set to
    // match, the combo then reports no change.
    Select(chosen, false);
    m_committedSelection = m_selectionIndex;
}

void wxBorderLinesCombo::SaveValue(const std::wstring& path)
{
    const snap::LineRecord* record = GetRecord(m_selection);
    // Without a selected entry 0 is written.
    if (CProgramOptions* options = snap::BoundOptions())
        options->SetAttribute(path.c_str(), L"Value", _variant_t(record ? record->value : 0));
    m_committedSelection = m_selection;
}

void wxBorderLinesCombo::Append(const wxString& text, int value)
{
    m_names.push_back(text);
    // The bar length is half the client width at the time of the call and does not follow a later
    // resize: a combo 150 wide gives 75.
    m_records.push_back({GetClientSize().x / 2, value});
    RecalcSizes();
}

void wxBorderLinesCombo::Clear()
{
    m_names.clear();
    m_records.clear();
    RecalcSizes();
}

wxString wxBorderLinesCombo::GetString(unsigned int index) const
{
    return index < m_names.size() ? m_names[index] : wxString();
}

const snap::LineRecord* wxBorderLinesCombo::GetRecord(int index) const
{
    // Points into the vector, so it holds just until the next Append or Clear.
    return index >= 0 && index < int(m_records.size()) ? &m_records[size_t(index)] : nullptr;
}

void wxBorderLinesCombo::Select(int index, bool notify)
{
    // A bad index changes nothing and sends nothing. Choosing the current entry again is not
    // filtered out and does notify.
    if (index < 0 || index >= int(m_records.size()))
        return;
    m_selection = index;
    m_selectionIndex = index;
    if (notify)
    {
        wxCommandEvent event(wxEVT_COMBOBOX, GetId());
        event.SetEventObject(this);
        event.SetInt(index);
        // Processed at once, after both indexes are set. It enters through the combo's own
        // handler, where the base class table passes it to OnSelectionChanged and so on to the
        // parent.
        GetEventHandler()->ProcessEvent(event);
    }
    RecalcSizes();
}

void wxBorderLinesCombo::SelectAdjacent(bool forward, bool notify)
{
    const int next = snap::AdjacentLine(m_selection, m_records.size(), forward);
    if (next >= 0)
        Select(next, notify);
}

void wxBorderLinesCombo::RecalcSizes()
{
    // Worked out afresh from the entries each time, so the maxima also shrink when the list is
    // cleared.
    m_maxLineLength = 0;
    m_maxValue = 0;
    for (const snap::LineRecord& record : m_records)
    {
        m_maxLineLength = std::max(m_maxLineLength, record.lineLength);
        m_maxValue = std::max(m_maxValue, record.value);
    }
    m_maxTextWidth = 0;
    m_maxTextHeight = 0;
    for (const wxString& name : m_names)
        if (!name.empty())
        {
            const wxSize extent = GetTextExtent(name);
            m_maxTextWidth = std::max(m_maxTextWidth, extent.x);
            m_maxTextHeight = std::max(m_maxTextHeight, extent.y);
        }
    m_itemWidth = m_maxLineLength + m_maxTextWidth;
    // A row must hold both the text and the thickest bar: 16 pixel text with values up to 10 gives
    // 16, with a value of 24 it gives 24.
    m_itemHeight = std::max(m_maxTextHeight, m_maxValue);
    InvalidateBestSize();
    if (m_label)
        m_label->Refresh(false);
}

wxSize wxBorderLinesCombo::DoGetBestSize() const
{
    if (m_records.empty())
        return wxBaseComboBox::DoGetBestSize();
    return snap::LineComboBestSize(m_maxTextWidth, m_maxTextHeight, m_maxLineLength, m_maxValue,
                                   m_extraHeight);
}

void wxBorderLinesCombo::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    wxBaseComboBox::DoSetSize(x, y, width, height, sizeFlags);
    // Position and size are read back from the combo, because the arguments may be -1 for a part
    // that stays as it is.
    if (m_label)
        m_label->SetSize(wxRect(GetPosition(), GetSize()));
}

void wxBorderLinesCombo::DrawItem(wxDC& dc, int index, int barTop, const wxColour& colour) const
{
    const snap::LineRecord* record = GetRecord(index);
    if (!record)
        return;
    dc.SetFont(GetFont());
    dc.SetTextForeground(colour);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(GetString(unsigned(index)), 2, 0);
    // A value of 0 shows its text alone. Otherwise the value is the bar's thickness in pixels, and
    // the bar starts 30 pixels left of the middle: 150 wide puts it at 45.
    if (record->value > 0)
    {
        const int width = GetClientSize().x;
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(width / 2 - 30, barTop, record->lineLength, record->value);
    }
}

void wxBorderLinesCombo::ShowPopup()
{
    if (m_popup)
        return;
    const wxPoint below = ClientToScreen(wxPoint(0, GetSize().y));
    int display = wxDisplay::GetFromWindow(this);
    const wxRect work = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    // Pixels left between the combo's lower edge and the bottom of the work area: an area ending
    // at 1040 and an edge at 900 leave 139. The list opens downwards only, so too little room
    // means no popup.
    const int room = work.y + work.height - 1 - below.y;
    if (room < kLeastRoom)
        return;
    const int height = GetPopupHeight(room);
    if (height < 1)
        return;
    m_popup = new DropDownPopup(this);
    m_popup->SetSize(below.x, below.y, GetSize().x, height);
    m_list = new wxLineComboPopup(m_popup, this);
    m_popup->SetChild(m_list);
    m_list->SetSize(m_popup->GetClientSize());
    m_popup->Popup(nullptr);
    // Hands the keys back to the label, which forwards them to the list.
    m_label->SetFocus();
}

void wxBorderLinesCombo::HidePopup()
{
    if (!m_popup)
        return;
    DropDownPopup* popup = m_popup;
    // Cleared before Dismiss, so that a call back into PopupGone finds no popup and does not
    // destroy it a second time.
    m_popup = nullptr;
    m_list = nullptr;
    popup->Dismiss();
    popup->Destroy();
}

void wxBorderLinesCombo::PopupGone()
{
    if (!m_popup)
        return;
    DropDownPopup* popup = m_popup;
    m_popup = nullptr;
    m_list = nullptr;
    // The window is already dismissed here, so destroying it is all that remains.
    popup->Destroy();
}
