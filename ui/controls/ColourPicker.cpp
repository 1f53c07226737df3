/*
 * Edits one colour through a native combo covered by a sibling label, which does the painting and
 * takes clicks and keys. The colour state lives in the picker: LoadItems reads it from the
 * options, SetColour changes it and repaints, and SaveValue writes it back. A click, Space or Down
 * on the label leads to OpenPopup, and the popup reports a choice through SetAutomatic, then
 * SetColour, then PopupGone. That order matters, because SetColour reads the automatic flag to
 * decide what to show.
 */
#include "ui/controls/ColourPicker.h"

#include "ui/controls/ColourPopup.h"
#include "ui/controls/OptionBinding.h"

#include "capture/ColorFormat.h"
#include "capture/SnapcrestLocaleManager.h"

#include "framework/ProgramOptions.h"
#include "platform/win32/headless/CaughtException.h"

#include <cwchar>

#include <wx/dcbuffer.h>
#include <wx/renderer.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxColourPicker, wxBaseComboBox);

namespace
{
constexpr int kArrowWidth = 25;

wxColour FromColorRef(COLORREF colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// Turns a COLORREF into the red-first order that ColourToText expects, and back, since the swap is
// its own inverse. For example 0x000000FF, pure red, becomes 0x00FF0000. The top byte is dropped.
DWORD SwapRedBlue(DWORD colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}
} // namespace

namespace snap
{
std::wstring ColourToText(DWORD rgb)
{
    if (const wchar_t* name = FindColorName(rgb & 0xFFFFFF))
        return name;
    // Eight characters are an exact fit: the number sign, six digits and the terminating null.
    wchar_t text[8];
    std::swprintf(text, 8, L"#%02X%02X%02X", unsigned((rgb >> 16) & 0xFF), unsigned((rgb >> 8) & 0xFF),
                  unsigned(rgb & 0xFF));
    return text;
}

bool PickerTextIsBlack(COLORREF face)
{
    // The COLORREF is compared as one plain number, in which blue weighs most and red least.
    // Yellow is 0x00FFFF = 65535 and falls in the second range, so its name is black. Red is 255
    // and blue is 0xFF0000 = 16711680, between the first and third ranges, so both get white
    // names.
    const unsigned long b = face;
    return (b > 12000000 && b < 16500000) || (b >= 40000 && b <= 66000) || (b >= 16730000 && b <= 16777215);
}
} // namespace snap

// ---- label

wxColoredComboLabel::wxColoredComboLabel(wxColourPicker* picker)
    : wxWindow(picker->GetParent(), wxID_ANY, picker->GetPosition(), picker->GetSize(),
               wxBORDER_NONE | wxWANTS_CHARS, wxT("panel")),
      m_picker(picker)
{
    // wxAutoBufferedPaintDC requires this style. OnPaint clears the whole area itself, so no
    // separate background erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &wxColoredComboLabel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &wxColoredComboLabel::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &wxColoredComboLabel::OnKeyDown, this);
}

void wxColoredComboLabel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const bool enabled = m_picker->IsEnabled();
    const COLORREF face = m_picker->IsAutomatic() ? 0x00FFFFFF : m_picker->GetColour();
    dc.SetBackground(wxBrush(enabled ? FromColorRef(face) : GetParent()->GetBackgroundColour()));
    dc.Clear();
    wxRendererNative::Get().DrawComboBoxDropButton(this, dc,
                                                   wxRect(size.x - kArrowWidth, 0, kArrowWidth, size.y),
                                                   enabled ? 0 : int(wxCONTROL_DISABLED));
    if (HasFocus())
        wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(1, 1, size.x - kArrowWidth - 2, size.y - 2));
    // A disabled picker shows no name.
    const std::wstring text = m_picker->GetDisplayName();
    if (!enabled || text.empty())
        return;
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    if (m_picker->IsAutomatic())
    {
        dc.SetFont(m_picker->GetFont());
        dc.SetTextForeground(*wxBLACK);
        const wxSize extent = dc.GetTextExtent(wxString(text));
        dc.DrawText(wxString(text), 4, (size.y - extent.y) / 2);
        return;
    }
    // The name sits where the picker's own label would: centred by its length, 4 down.
    const wxFont font(wxFontInfo(wxSize(0, 14)).FaceName(wxT("Arial")).Weight(600));
    dc.SetFont(font);
    dc.SetTextForeground(snap::PickerTextIsBlack(face) ? *wxBLACK : *wxWHITE);
    // Counts 8 pixels for each character instead of measuring the text: in a picker 150 wide, a
    // three-letter name starts at 75 - 12 = 63.
    const int x = m_picker->GetClientSize().x / 2 - 4 * int(text.size());
    dc.DrawText(wxString(text), x, 4);
}

void wxColoredComboLabel::OnLeftDown(wxMouseEvent&)
{
    SetFocus();
    m_picker->OpenPopup();
}

void wxColoredComboLabel::OnKeyDown(wxKeyEvent& event)
{
    // While the popup is open, keys go to it alone, and the return keeps Tab, Space and Down from
    // acting on the picker. HandleKey may end the popup and delete it, so the pointer must not be
    // used after the call.
    if (CColourPopup* popup = m_picker->GetPopup())
    {
        // An X window without the focus gets no keys: the popup's come through here.
        if (!popup->HandleKey(event.GetKeyCode()))
            event.Skip();
        return;
    }
    if (event.GetKeyCode() == WXK_TAB)
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
    else if (event.GetKeyCode() == WXK_SPACE || event.GetKeyCode() == WXK_DOWN)
        m_picker->OpenPopup();
}

// ---- picker

wxColourPicker::wxColourPicker(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                               const wxSize& size, int n, const wxString choices[], long style,
                               const wxValidator& validator, const wxString& name)
    : wxBaseComboBox(parent, id, value, pos, size, n, choices, style | wxCB_READONLY, validator, name)
{
    automaticText = VarnelGetTranslation(L"Automatic");
    moreColoursText = VarnelGetTranslation(L"More Colours...");
    m_options = snap::BoundOptions();
    m_languageManager = snap::BoundLanguage();
    m_label = new wxColoredComboLabel(this);
    // Focus given to the combo moves on to the label, because the key handling and the focus
    // rectangle are there.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { m_label->SetFocus(); });
}

wxColourPicker::~wxColourPicker()
{
    // The popup goes before the label: its WM_DESTROY handling calls PopupGone, which still
    // refreshes m_label. The label is a child of the picker's parent, not of the picker, so it has
    // to be destroyed here by hand.
    if (m_popup)
        m_popup->DestroyWindow();
    if (m_label && !m_label->IsBeingDeleted())
        m_label->Destroy();
}

void wxColourPicker::LoadItems(const std::wstring& path)
{
    try
    {
        CProgramOptions* options = m_options;
        if (!options)
            return;
        // Converted before any member is reset, so a conversion that throws here leaves the
        // picker's state as it was.
        int stored = static_cast<int>(options->GetAttribute(path.c_str(), L"Value"));
        m_automatic = false;
        m_hasAutomaticValue = false;
        m_automaticValue.clear();
        m_entryNames.clear();
        const std::vector<OptionEntryMap> entries = options->ReadChildValues(path.c_str());
        // This pass records the automatic Value even when another colour is stored, because
        // OpenPopup needs it to offer the automatic cell and SaveValue needs it once the user
        // picks that cell.
        for (const OptionEntryMap& entry : entries)
        {
            const auto name = entry.find(CString(L"Name"));
            const auto value = entry.find(CString(L"Value"));
            if (name != entry.end() && value != entry.end() && std::wstring(name->second) == L"<ByDefault>")
            {
                m_hasAutomaticValue = true;
                m_automaticValue = value->second.GetString();
            }
        }
        for (const OptionEntryMap& entry : entries)
        {
            const auto name = entry.find(CString(L"Name"));
            if (name == entry.end())
                continue;
            const std::wstring translated =
                snap::TranslateWith(m_languageManager, std::wstring(name->second));
            m_entryNames.push_back(translated);
            const auto value = entry.find(CString(L"Value"));
            if (value == entry.end())
                continue;
            // Compared as numbers, not as text. With "-1" stored and "-1" in the "<ByDefault>"
            // entry, automatic is set and stored becomes 0, as SetColour then ignores the colour.
            // A stored 255 matches no such entry and goes on to SetColour as red.
            if (static_cast<int>(_variant_t(value->second.GetString())) == stored &&
                std::wstring(name->second) == L"<ByDefault>")
            {
                m_automatic = true;
                stored = 0;
                QuietChange quiet(*this);
                Insert(wxString(translated), 0);
                SetSelection(0);
                break;
            }
        }
        SetColour(COLORREF(stored), std::wstring());
    }
    catch (const std::exception&)
    {
        // A Value that is no number ends the load; what was set stays.
        snap::LogCaughtException(L"Colour list");
    }
}

void wxColourPicker::SaveValue(const std::wstring& path)
{
    if (!m_options)
        return;
    // Automatic is written as the option's own automatic Value, so that black stays black.
    if (m_automatic && m_hasAutomaticValue)
        m_options->SetAttribute(path.c_str(), L"Value", _variant_t(m_automaticValue.c_str()));
    else
        m_options->SetAttribute(path.c_str(), L"Value", _variant_t(static_cast<unsigned int>(m_colour)));
}

// While automatic is set, the colour argument is ignored: the picker shows the first entry's name
// on a white face. Otherwise the colour is kept, and an empty name is derived from it.
void wxColourPicker::SetColour(COLORREF colour, const std::wstring& name)
{
    const COLORREF c = m_automatic ? 0 : colour;
    const std::wstring shown = name.empty() ? snap::ColourToText(SwapRedBlue(c)) : name;
    if (m_automatic)
    {
        const std::wstring first = m_entryNames.empty() ? std::wstring() : m_entryNames.front();
        // With no entry name to show, automatic is switched off and the call repeats once with
        // black. The cleared flag sends that second call down the other branch, so it cannot
        // recurse further.
        if (first.empty())
        {
            m_automatic = false;
            SetColour(0, shown);
            return;
        }
        m_colourName = first;
        m_colour = 0x00FFFFFF;
        QuietChange quiet(*this);
        // The name is inserted just when it is not at the top already, so repeated calls do not
        // pile up copies.
        if (GetCount() == 0 || GetString(0) != wxString(first))
            Insert(wxString(first), 0);
        SetSelection(0);
    }
    else
    {
        m_colour = c;
        m_colourName = shown;
        QuietChange quiet(*this);
        // A plain colour is no entry of the list, so nothing stays selected and the label alone
        // shows it.
        SetSelection(-1);
    }
    SetBackgroundColour(FromColorRef(m_colour));
    if (m_label)
        m_label->Refresh(true);
}

std::wstring wxColourPicker::GetDisplayName() const
{
    return VarnelGetTranslation(m_colourName.c_str());
}

// As a sibling, the label does not follow the combo by itself. Enable, Show and DoSetSize each
// pass the change on to it.
bool wxColourPicker::Enable(bool enable)
{
    const bool changed = wxBaseComboBox::Enable(enable);
    if (m_label)
    {
        m_label->Enable(enable);
        m_label->Refresh(false);
    }
    return changed;
}

bool wxColourPicker::Show(bool show)
{
    if (m_label)
        m_label->Show(show);
    return wxBaseComboBox::Show(show);
}

void wxColourPicker::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    wxBaseComboBox::DoSetSize(x, y, width, height, sizeFlags);
    // The position and size are read back from the combo, since the arguments may hold default
    // values that the base class resolves.
    if (m_label)
        m_label->SetSize(wxRect(GetPosition(), GetSize()));
}

void wxColourPicker::OpenPopup()
{
    if (m_popup)
        return;
    try
    {
        const wxRect screen = GetScreenRect();
        auto* popup = new CColourPopup;
        // Automatic is offered only where the option has its automatic Value.
        const std::wstring automatic = m_hasAutomaticValue ? automaticText : std::wstring();
        m_popup = popup;
        // wxRect's right and bottom are inclusive, hence the + 1: a picker at y 100 and 24 high
        // ends at 123, and the popup starts at 124. Create takes just the top from here and works
        // out the left edge itself.
        if (!popup->Create(screen.GetRight() + 1 - 150, screen.GetBottom() + 1, m_colour, this, automatic,
                           moreColoursText))
        {
            // Cleared before the clean-up, so that no path can reach the failed popup through the
            // picker. With a window, destroying it also deletes the object; without one, the
            // object has to be deleted directly.
            m_popup = nullptr;
            if (popup->m_hWnd)
                popup->DestroyWindow(); // deletes the object
            else
                delete popup;
        }
        else
            m_label->SetFocus(); // the popup's keys come through the label
    }
    catch (...)
    {
        m_popup = nullptr;
    }
}

void wxColourPicker::PopupGone(CColourPopup* popup)
{
    // The comparison keeps a popup that is no longer the current one from clearing the pointer to
    // its successor.
    if (m_popup == popup)
        m_popup = nullptr;
    if (m_label)
        m_label->Refresh(false);
}
