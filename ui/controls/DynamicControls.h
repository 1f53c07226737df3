// The option-bound check box, text field and table, the text field's keystroke validators,
// and the static text that translates its label. The check box stores "1" or "0", the text
// field its text as it stands, in the attribute "Value" at ControlXPath. Each loads while it is constructed
// and reaches the options object of the application when it loads or saves; an empty path,
// a missing node or attribute reads as unchecked / empty and writes nothing.
//
// Their XRC handlers exist but the program does not register them (the shipped layouts use
// none of these classes); the classes stay known to dynamic creation, and the dialog base
// walks wxDynamicCheckBox, wxDynamicText and wxDynamicTable.
//
// The table keeps a grid of texts column by column below the node at ControlXPath: one
// child element per list column, in column order (whatever their names), each holding one
// element per row whose attribute "Value" is the cell's text; saving writes every cell as
// "ColumnItem". A grid the list cannot show (no node, a column count other than the list's,
// columns of different lengths) loads nothing and is not overwritten on saving. The list's
// rows are the only state between loading and saving.
//
// wx 3.2 has a wxIntegerValidator template of its own, so the two validators live in
// namespace snap: both let only their characters be typed ("0"-"9"; the float one also "."),
// while control characters and special keys pass; Validate and both transfers are always
// true and move no data. GUI thread only.
#pragma once

#include "ui/controls/BoundControlXmlHandler.h"
#include "ui/controls/CustomControlBase.h"

#include <vector>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

class wxDynamicCheckBox : public wxCheckBox, public wxCustomControlBase
{
public:
    wxDynamicCheckBox() = default;
    wxDynamicCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxSize& size,
                      const std::wstring& optionPath);
    void LoadValue() override;
    void SaveValue() override;
    wxDECLARE_DYNAMIC_CLASS(wxDynamicCheckBox);
};

class wxDynamicText : public wxTextCtrl, public wxCustomControlBase
{
public:
    wxDynamicText() = default;
    wxDynamicText(wxWindow* parent, wxWindowID id, const wxString& text, const std::wstring& optionPath,
                  const wxValidator& validator, long style, const wxSize& size);
    void LoadValue() override;
    // Writes nothing when the field's validator refuses.
    void SaveValue() override;
    wxDECLARE_DYNAMIC_CLASS(wxDynamicText);
};

class wxDynamicStaticText : public wxStaticText
{
public:
    wxDynamicStaticText() = default;
    wxDynamicStaticText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                        const wxSize& size, long style, const wxString& name);
    wxDECLARE_DYNAMIC_CLASS(wxDynamicStaticText);
};

class wxDynamicTable : public wxListCtrl, public wxCustomControlBase
{
public:
    wxDynamicTable() = default;
    // One column per name, headed by its translation.
    wxDynamicTable(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                   const std::wstring& optionPath, const std::vector<std::wstring>& columnNames);
    void LoadValue() override;
    void SaveValue() override;
    wxDECLARE_DYNAMIC_CLASS(wxDynamicTable);
};

namespace snap
{
// The column names of "namesArray": split at every "|"; the empty text gives none, a
// trailing "|" a last, empty name.
std::vector<std::wstring> SplitColumnNames(const std::wstring& text);

class wxIntegerValidator : public wxTextValidator
{
public:
    wxIntegerValidator();
    wxIntegerValidator(const wxIntegerValidator& other) = default;
    wxObject* Clone() const override { return new wxIntegerValidator(*this); }
    bool Validate(wxWindow*) override { return true; }
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

protected:
    explicit wxIntegerValidator(const wxString& allowed);
};

class wxFloatValidator : public wxIntegerValidator
{
public:
    wxFloatValidator();
    wxFloatValidator(const wxFloatValidator& other) = default;
    wxObject* Clone() const override { return new wxFloatValidator(*this); }
};
} // namespace snap

// "label" (translated by the control), "size", "ControlXPath", "tooltip".
class wxDynamicCheckBoxHandler : public wxBoundControlXmlHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxDynamicCheckBoxHandler);
};

// "validator" ("Integer" or "float", exactly; else none), "style" (also wxTE_PASSWORD,
// wxTE_READONLY, wxTE_PROCESS_TAB, wxTE_PROCESS_ENTER), "value", "size", "ControlXPath",
// "tooltip".
class wxDynamicTextHandler : public wxBoundControlXmlHandler
{
public:
    wxDynamicTextHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxDynamicTextHandler);
};

// "label" (translated by the control), "pos", "size", "style", the object's name, "tooltip".
class wxDynamicStaticTextHandler : public wxBoundControlXmlHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxDynamicStaticTextHandler);
};

// "namesArray", "ControlXPath", "size", "pos", "tooltip".
class wxDynamicTableHandler : public wxBoundControlXmlHandler
{
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxDynamicTableHandler);
};
