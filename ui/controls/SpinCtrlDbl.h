// wxSpinCtrlDbl: a spin control for floating-point values, a text field with a small
// up-down button beside it; the page-layout panel's margin fields.
//
// Numbers are shown with the system's decimal separator (GetDecimalSeparator) and typing is
// limited to digits and that separator. Every conversion between text and number treats
// the shown separator as the decimal point and is otherwise independent of the process
// locale: "2,5" with "," as separator is 2.5, and SetValue (2.5) shows "2,50".
//
// Values typed into the field are taken as typed, also outside the range; the up-down
// button steps by the increment within the range and clamps to it. Each change the control
// makes from the user's input sends a wxEVT_SPINCTRL event (a wxSpinEvent, so handlers may
// take it as wxCommandEvent) with the control's id, the value rounded (value + 0.5,
// truncated) as its integer and the field's text as its string, processed at once.
// SetValue sends nothing.
//
// wxSpinCtrlDblXmlHandler creates it from XRC (object class "wxSpinCtrlDbl"); it reads no
// properties: width 95, range 0 to 1000 on a metric system and 0 to 22 otherwise, value 0,
// increment 0.1, 2 decimals. GUI thread only.
#pragma once

#include <wx/control.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

class wxSpinCtrlDbl;

// The text field of the control; it tells its owner when it loses the focus.
class wxSpinCtrlDblTextCtrl : public wxTextCtrl
{
public:
    wxSpinCtrlDblTextCtrl(wxSpinCtrlDbl* owner, wxWindowID id, const wxString& value, long style,
                          const wxValidator& validator);
    void ClearOwner() { m_owner = nullptr; }

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    wxSpinCtrlDbl* m_owner;
};

class wxSpinCtrlDbl : public wxControl
{
public:
    wxSpinCtrlDbl() { Init(); }
    wxSpinCtrlDbl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(95, -1), long style = 0,
                  int min = 0, int max = 22, int initial = 0, const wxString& name = wxT("wxSpinCtrlDbl"))
    {
        Init();
        Create(parent, id, value, pos, size, style, min, max, initial, 0.1, 2, name);
    }
    ~wxSpinCtrlDbl() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                const wxSize& size, long style, double min, double max, double initial, double increment,
                int digits, const wxString& name);

    // The field's text as a number: its longest leading number, 0.0 when none.
    double GetValue() const;
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetIncrement() const { return m_increment; }
    int GetDigits() const { return m_digits; }
    const wxString& GetTextFormat() const { return m_textFormat; }
    wxTextCtrl* GetTextCtrl() const { return m_textCtrl; }

    // digits -1 derives the decimals from the increment; kind 0 fixed, 1 exponent,
    // 2 general. Digits below -1 change nothing.
    void SetDigits(int digits, int kind);

    // A text that converts completely sets the value; otherwise, with force, the field shows
    // the text as it is.
    virtual void SetValueText(const wxString& text, bool force);
    // Stores the value at the shown precision; with showText the field shows it.
    virtual void SetValue(double value, bool showText);
    virtual void SetToDefaultValue() { SetValue(m_defaultValue, false); }
    // A range exists when min <= max; both ends belong to it.
    virtual bool HasRange() const { return m_min <= m_max; }
    virtual bool InRange(double value) const { return !HasRange() || (m_min <= value && value <= m_max); }
    // Takes the field's number as the value (clamped to the range with forceValid).
    virtual void ApplyTextValue(bool sendEvent, bool forceValid);

    bool SetFont(const wxFont& font) override;

protected:
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;
    wxSize DoGetBestSize() const override;

private:
    void Init();
    void SendSpinEvent();
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);
    void OnSpin(double step);
    void OnTextEnter(wxCommandEvent& event);
    void OnTextUpdated(wxCommandEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    // Text and number with the shown separator.
    wxString Format(const wxString& pattern, double value) const;
    bool Parse(const wxString& text, double& value, bool& complete) const;

    wxSpinButton* m_spinButton;
    wxSpinCtrlDblTextCtrl* m_textCtrl;
    double m_min;
    double m_max;
    double m_value;
    double m_defaultValue;
    double m_increment;
    int m_digits;
    wxString m_textFormat;
    wxString m_decimalSeparator;

    wxDECLARE_DYNAMIC_CLASS(wxSpinCtrlDbl);
};

class wxSpinCtrlDblXmlHandler : public wxXmlResourceHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(wxSpinCtrlDblXmlHandler);
};
