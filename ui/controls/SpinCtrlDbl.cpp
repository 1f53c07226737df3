/*
 * Keeps a number in two places, the field's text and m_value, and converts between them with
 * Format and Parse. Typing, Enter and focus loss go through ApplyTextValue, which parses the field
 * and stores the number with SetValue; the up-down button goes through OnSpin, which also rewrites
 * the text. SetValue rounds m_value to what m_textFormat can show, so the format has to be set
 * before a value is stored. Create builds the child windows, and until it has run GetValue returns
 * 0 and SetValue and ApplyTextValue do nothing.
 */
#include "ui/controls/SpinCtrlDbl.h"

#include "framework/MachineInfo.h"

#include <wx/spinctrl.h>
#include <wx/valtext.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string>

wxIMPLEMENT_DYNAMIC_CLASS(wxSpinCtrlDbl, wxControl);
wxIMPLEMENT_DYNAMIC_CLASS(wxSpinCtrlDblXmlHandler, wxXmlResourceHandler);

namespace
{
// The precision and kind of a printf pattern of the control ("%.2f", "%.3lg", "%lg",
// "%g", "%.1le"); the run-time library's printf would follow the process locale.
std::string FormatPlain(const std::string& pattern, double value)
{
    int precision = -1;
    const size_t dot = pattern.find('.');
    if (dot != std::string::npos)
        precision = std::atoi(pattern.c_str() + dot + 1);
    std::chars_format kind = std::chars_format::general;
    // Only the last letter selects the notation, so the "l" of "%.3lg" has no effect. An empty
    // pattern counts as "%g".
    switch (pattern.empty() ? 'g' : pattern.back())
    {
    case 'f':
        kind = std::chars_format::fixed;
        break;
    case 'e':
        kind = std::chars_format::scientific;
        break;
    default:
        break;
    }
    // These are printf's own rules: 6 digits when the pattern names no precision, and a general
    // precision of 0 read as 1.
    if (precision < 0)
        precision = 6;
    if (kind == std::chars_format::general && precision == 0)
        precision = 1;
    // The largest double has 309 integer digits, so fixed notation has room for a sign, a point
    // and 89 decimals. A longer result makes to_chars fail and gives an empty string.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, kind, precision);
    if (result.ec != std::errc())
        return std::string();
    std::string text(buffer, result.ptr);
    if (kind == std::chars_format::scientific)
    {
        // printf writes at least two exponent digits.
        const size_t e = text.find('e');
        if (e != std::string::npos && text.size() - e == 3)
            text.insert(e + 2, "0");
    }
    return text;
}

// Decimals of the increment as "%lf" shows it, up to the last non-zero one.
int DecimalsOf(double increment)
{
    const std::string text = FormatPlain("%.6f", increment);
    const size_t dot = text.find('.');
    if (dot == std::string::npos)
        return 0;
    // 0.25 becomes "0.250000": the last non-zero digit is at index 3 and the dot at 1, so 2
    // decimals. For 1.0 the search stops on the dot itself, which gives 0.
    const size_t last = text.find_last_not_of('0');
    return last == std::string::npos || last <= dot ? 0 : static_cast<int>(last - dot);
}
} // namespace

wxSpinCtrlDblTextCtrl::wxSpinCtrlDblTextCtrl(wxSpinCtrlDbl* owner, wxWindowID id, const wxString& value,
                                             long style, const wxValidator& validator)
    : wxTextCtrl(owner, id, value, wxDefaultPosition, wxDefaultSize, style, validator), m_owner(owner)
{
    Bind(wxEVT_LEFT_DOWN, &wxSpinCtrlDblTextCtrl::OnLeftDown, this);
    Bind(wxEVT_KILL_FOCUS, &wxSpinCtrlDblTextCtrl::OnKillFocus, this);
}

void wxSpinCtrlDblTextCtrl::OnLeftDown(wxMouseEvent& event)
{
    SetFocus();
    SetInsertionPointEnd();
    event.Skip();
}

void wxSpinCtrlDblTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    if (m_owner)
        m_owner->ApplyTextValue(true, false);
    // On Windows the field's wxTE_NOHIDESEL style keeps a selection visible without the focus, so
    // it is cleared here.
    SetSelection(0, 0);
    event.Skip();
}

// The null pointers matter most: the other methods test them, and a default-constructed control
// stays in this state until Create.
void wxSpinCtrlDbl::Init()
{
    m_spinButton = nullptr;
    m_textCtrl = nullptr;
    m_min = 0.0;
    m_max = 22.0;
    m_value = 0.0;
    m_defaultValue = 0.0;
    m_increment = 0.1;
    m_digits = -1;
}

wxSpinCtrlDbl::~wxSpinCtrlDbl()
{
    if (m_textCtrl)
    {
        // A focus loss raised while the field is being deleted then finds no owner, so
        // ApplyTextValue is not called on a control that is half destroyed.
        m_textCtrl->ClearOwner();
        delete m_textCtrl;
        m_textCtrl = nullptr;
    }
    delete m_spinButton;
    m_spinButton = nullptr;
}

bool wxSpinCtrlDbl::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                           const wxSize& size, long style, double min, double max, double initial,
                           double increment, int digits, const wxString& name)
{
    if (!wxControl::Create(parent, id, pos, size, style | wxBORDER_NONE, wxDefaultValidator, name))
        return false;
    SetBackgroundColour(parent->GetBackgroundColour());
    SetForegroundColour(parent->GetForegroundColour());
    wxSize initialSize = size;
    const wxSize best = DoGetBestSize();
    if (initialSize.x == -1)
        initialSize.x = best.x;
    if (initialSize.y == -1)
        initialSize.y = best.y;

    // Read before the validator is built and before the first Format call, since both depend on
    // it. The control keeps this separator for its lifetime.
    m_decimalSeparator = GetDecimalSeparator().GetString();
    wxTextValidator validator(wxFILTER_INCLUDE_CHAR_LIST);
    validator.SetCharIncludes(wxT("0123456789") + m_decimalSeparator);

    // wxSP_WRAP keeps the button from stopping at the ends of its own integer range. That position
    // is never read; OnSpin moves the value by m_increment instead.
    m_spinButton = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxSP_VERTICAL | wxSP_ARROW_KEYS | wxSP_WRAP, wxT("wxSpinButton"));
    m_textCtrl = new wxSpinCtrlDblTextCtrl(this, id, value, wxTE_NOHIDESEL | wxTE_PROCESS_ENTER, validator);
    // Sizes are meant for an up-down button 15 pixels wide; GTK's is wider (two buttons
    // side by side), so the control grows by the difference and the field keeps its width.
    initialSize.x += std::max(0, m_spinButton->GetSize().x - 15);
    // With a button 60 wide, a width of 95 becomes 140, and DoSetSize gives the field 140 - 60 =
    // 80, the same as 95 - 15.
    DoSetSize(pos.x, pos.y, initialSize.x, initialSize.y, wxSIZE_AUTO);
    SetInitialSize(initialSize);

    m_min = min;
    m_max = max;
    m_increment = increment;
    m_value = m_defaultValue = initial;
    // Needs the field, m_increment and m_value in place: it may derive the decimals from the
    // increment, and it ends by rounding m_value. It also sets the m_textFormat used for the
    // initial text below.
    SetDigits(digits, 0);
    if (!value.empty())
        m_textCtrl->ChangeValue(value);
    else
        m_textCtrl->ChangeValue(Format(m_textFormat, initial));

    // Bound after the range, format and text are set, so none of these handlers runs on a
    // half-built control.
    m_spinButton->Bind(wxEVT_SPIN_UP, &wxSpinCtrlDbl::OnSpinUp, this);
    m_spinButton->Bind(wxEVT_SPIN_DOWN, &wxSpinCtrlDbl::OnSpinDown, this);
    m_textCtrl->Bind(wxEVT_TEXT_ENTER, &wxSpinCtrlDbl::OnTextEnter, this);
    m_textCtrl->Bind(wxEVT_TEXT, &wxSpinCtrlDbl::OnTextUpdated, this);
    Bind(wxEVT_SET_FOCUS, &wxSpinCtrlDbl::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &wxSpinCtrlDbl::OnKillFocus, this);
    return true;
}

wxString wxSpinCtrlDbl::Format(const wxString& pattern, double value) const
{
    wxString text = wxString::FromUTF8(FormatPlain(pattern.ToStdString(), value));
    // With an empty separator the dot has to stay, as replacing it with nothing would turn "2.50"
    // into "250".
    if (!m_decimalSeparator.empty())
        text.Replace(wxT("."), m_decimalSeparator);
    return text;
}

// Converts the longest leading number and reports through complete whether the whole text was
// used: with "." as separator, "2.5.1" gives 2.5 and complete false. On failure value is left
// untouched, so callers set it beforehand. Leading blanks and a plus sign are not accepted, and a
// number too large for a double counts as a failure.
bool wxSpinCtrlDbl::Parse(const wxString& text, double& value, bool& complete) const
{
    wxString plain = text;
    if (!m_decimalSeparator.empty() && m_decimalSeparator != wxT("."))
        plain.Replace(m_decimalSeparator, wxT("."));
    const std::string bytes = plain.ToStdString();
    double number = 0.0;
    const auto result = std::from_chars(bytes.data(), bytes.data() + bytes.size(), number);
    if (result.ec != std::errc())
    {
        complete = false;
        return false;
    }
    value = number;
    complete = result.ptr == bytes.data() + bytes.size();
    return true;
}

// Does not look at m_value: after SetValue with showText false this still returns the number of
// the old text.
double wxSpinCtrlDbl::GetValue() const
{
    if (!m_textCtrl)
        return 0.0;
    double value = 0.0;
    bool complete = false;
    return Parse(m_textCtrl->GetValue(), value, complete) ? value : 0.0;
}

void wxSpinCtrlDbl::SetDigits(int digits, int kind)
{
    if (digits < -1)
        return;
    if (digits == -1 && kind != 2)
    {
        int decimals = DecimalsOf(m_increment);
        if (kind == 1)
        {
            // Adds the mantissa's decimals to the size of the exponent: 0.25 is "2.500000e-01", so
            // 1 + 1 = 2 decimals.
            const std::string text = FormatPlain("%.6e", m_increment);
            const size_t e = text.find('e');
            const std::string mantissa = text.substr(0, e);
            const size_t dot = mantissa.find('.');
            const size_t last = mantissa.find_last_not_of('0');
            decimals = dot == std::string::npos || last <= dot ? 0 : static_cast<int>(last - dot);
            if (e != std::string::npos)
                decimals += std::abs(std::atoi(text.c_str() + e + 1));
        }
        m_digits = decimals;
        m_textFormat = wxString::Format(kind == 1 ? wxT("%%.%dle") : wxT("%%.%dlg"), decimals);
    }
    else
    {
        m_digits = digits;
        if (kind == 1)
            m_textFormat = wxString::Format(wxT("%%.%dle"), m_digits);
        else if (kind == 2)
            m_textFormat = m_digits == -1 ? wxString(wxT("%lg")) : wxString::Format(wxT("%%.%dlg"), m_digits);
        else
            m_textFormat = wxString::Format(wxT("%%.%df"), m_digits);
    }
    // Rounds the stored value to the new format without touching the field: with one fixed
    // decimal, 2.346 becomes 2.3. The text has to be written separately, as Create does.
    SetValue(m_value, false);
}

void wxSpinCtrlDbl::SetValue(double value, bool showText)
{
    if (!m_textCtrl)
        return;
    const wxString text = Format(m_textFormat, value);
    // Both have to match before the call can be skipped; an equal value whose text differs, such
    // as after a format change, is still rounded and, if asked, shown.
    if (value == m_value && text == m_textCtrl->GetValue())
        return;
    m_value = value;
    if (showText)
    {
        m_textCtrl->ChangeValue(text);
        // Clears the modified flag that OnSpin tests, so text set by the program is not taken for
        // typed input.
        m_textCtrl->DiscardEdits();
    }
    double shown = 0.0;
    bool complete = false;
    // The value is read back from its own text, so it carries no digits the format cannot show.
    // With two fixed decimals 2.346 is stored as 2.35, and 0.1 + 0.2 as 0.3 rather than
    // 0.30000000000000004, which keeps repeated steps from drifting.
    if (Parse(text, shown, complete))
        m_value = shown;
}

// When the text is only shown, m_value keeps its previous number.
void wxSpinCtrlDbl::SetValueText(const wxString& text, bool force)
{
    double value = 0.0;
    bool complete = false;
    if (Parse(text, value, complete) && complete)
        SetValue(value, false);
    else if (force && m_textCtrl)
    {
        m_textCtrl->ChangeValue(text);
        m_textCtrl->DiscardEdits();
    }
}

// Text that is not wholly a number is ignored, unless forceValid is set: then its leading number
// is stored, or 0 if it has none, and no event is sent. The field's text is not rewritten here, so
// the caret stays where the user is typing.
void wxSpinCtrlDbl::ApplyTextValue(bool sendEvent, bool forceValid)
{
    if (!m_textCtrl)
        return;
    double value = 0.0;
    bool complete = false;
    if (Parse(m_textCtrl->GetValue(), value, complete) && complete)
    {
        if (forceValid && HasRange())
        {
            if (value > m_max)
                value = m_max;
            else if (value < m_min)
                value = m_min;
        }
        if (value != m_value)
        {
            SetValue(value, false);
            if (sendEvent)
                SendSpinEvent();
        }
    }
    else if (forceValid)
        SetValue(GetValue(), false);
}

void wxSpinCtrlDbl::SendSpinEvent()
{
    wxSpinEvent event(wxEVT_SPINCTRL, GetId());
    event.SetEventObject(this);
    event.SetInt(static_cast<int>(m_value + 0.5));
    event.SetString(m_textCtrl ? m_textCtrl->GetValue() : wxString());
    GetEventHandler()->ProcessEvent(event);
}

void wxSpinCtrlDbl::OnSpin(double step)
{
    if (!m_textCtrl)
        return;
    // Takes in typed text without an event of its own, because the step below ends with one.
    if (m_textCtrl->IsModified())
        ApplyTextValue(false, true);
    if (InRange(m_value + step))
    {
        SetValue(m_value + step, false);
        // SetValue left the text alone, so GetValue still returns the number before the step:
        // "2.50" stepped up by 0.1 shows "2.6". ChangeValue raises no wxEVT_TEXT, so OnTextUpdated
        // is not entered from here.
        m_textCtrl->ChangeValue(Format(wxT("%g"), GetValue() + step));
    }
    else
    {
        // Up never snaps to the maximum from inside the range; down snaps to the minimum
        // when the step would pass it.
        double value = m_value;
        // With range 0 to 22 and step 0.1, 21.95 stays at 21.95 on the way up, while 0.05 goes to
        // 0 on the way down.
        if (value > m_max)
            value = m_max;
        else if (value < m_min || (step < 0 && value + step < m_min))
            value = m_min;
        SetValue(value, false);
        m_textCtrl->ChangeValue(Format(wxT("%g"), value));
    }
    // Sent last, because the event takes its integer from m_value and its string from the field.
    SendSpinEvent();
}

void wxSpinCtrlDbl::OnSpinUp(wxSpinEvent&)
{
    OnSpin(m_increment);
}

void wxSpinCtrlDbl::OnSpinDown(wxSpinEvent&)
{
    OnSpin(-m_increment);
}

void wxSpinCtrlDbl::OnTextEnter(wxCommandEvent&)
{
    ApplyTextValue(true, false);
}

void wxSpinCtrlDbl::OnKillFocus(wxFocusEvent& event)
{
    ApplyTextValue(true, false);
    event.Skip();
}

// Reports while the user types: entering "2.5" over 0 sends an event for 2 and one for 2.5, but
// none for "2.", which is still 2. Enter or a focus loss afterwards finds the same number and
// sends nothing.
void wxSpinCtrlDbl::OnTextUpdated(wxCommandEvent& event)
{
    double value = 0.0;
    bool complete = false;
    if (Parse(event.GetString(), value, complete) && value != m_value)
        ApplyTextValue(true, false);
    event.Skip();
}

// The control itself takes no typing, so focus given to it is passed on to the field.
void wxSpinCtrlDbl::OnSetFocus(wxFocusEvent& event)
{
    if (m_textCtrl)
        m_textCtrl->SetFocus();
    event.Skip();
}

bool wxSpinCtrlDbl::SetFont(const wxFont& font)
{
    return m_textCtrl ? m_textCtrl->SetFont(font) : false;
}

void wxSpinCtrlDbl::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    const wxSize best = DoGetBestSize();
    if (width == -1)
        width = best.x;
    if (height == -1)
        height = best.y;
    wxControl::DoSetSize(x, y, width, height, sizeFlags);
    // wxControl::Create may size the window before the button exists; the nominal width of 15
    // stands in until then.
    const int sw = m_spinButton ? m_spinButton->GetSize().x : 15;
    if (m_textCtrl)
        m_textCtrl->SetSize(0, 0, width - sw, height);
    // The button starts 2 pixels inside the field's right edge: at width 95 with a button 15 wide,
    // the field ends at 80 and the button starts at 78.
    if (m_spinButton)
        m_spinButton->SetSize(width - sw - 2, 0, -1, height);
}

wxSize wxSpinCtrlDbl::DoGetBestSize() const
{
    // Measured once, on a temporary native spin control, and kept for every instance.
    static wxSize best;
    if (best == wxSize())
    {
        wxWindow* parent = GetParent() ? GetParent() : const_cast<wxSpinCtrlDbl*>(this);
        auto* probe = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxSP_ARROW_KEYS, 0, 100, 0, wxT("wxSpinCtrl"));
        best = probe->GetBestSize();
        probe->Destroy();
        // A measurement too small to be usable is replaced. This also keeps the cached size from
        // staying at 0 x 0, which would create a new probe on each call.
        if (best.x < 20)
            best.x = 95;
        if (best.y < 10)
            best.y = 22;
    }
    return best;
}

wxObject* wxSpinCtrlDblXmlHandler::DoCreateResource()
{
    // The measuring system is asked for each control created, so one that already exists keeps its
    // range. The constructor used here supplies the increment and the decimals.
    return new wxSpinCtrlDbl(m_parentAsWindow, GetID(), wxEmptyString, wxDefaultPosition, wxSize(95, -1), 0,
                             0, IsMetricSystem() ? 1000 : 22, 0, wxT("wxSpinCtrlDbl"));
}

bool wxSpinCtrlDblXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxSpinCtrlDbl"));
}
