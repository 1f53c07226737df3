// The option-bound combo boxes. Their entries come from an options list (the child elements
// of the node at the option path, each with "Name" and "Value"); they show each entry's
// translated Name and store the Value of the chosen entry in the attribute "Value" of that
// node. Only the constructors that take an option path bind a combo; a default-constructed
// one (dynamic creation) loads and saves nothing.
//
// - wxDinamicComboBox: editable or read-only. A stored value outside the list shows as its
//   text (editable) or as no selection (read-only); a shown text that names no entry is
//   saved as it stands.
// - wxComboBoxWithPrompt: read-only; a stored value outside the list becomes an extra first
//   entry, selected, so saving writes it back unchanged. That entry is added by a posted
//   wxEVT_COMBO_PROMPT, after the current event has been processed.
// - wxBrowseComboBox: a wxComboBoxWithPrompt for folders: choosing the entry "<Browse>"
//   (translated) runs wxBrowseDialog and adds the chosen folder, with a trailing "/", as the
//   first entry; a cancelled browse selects the entry the program selected last again.
//
// Binding through wxCustomControlBase: LoadValue runs LoadItems(true), SaveValue writes the
// shown value to ControlXPath. ReadValue is the value step of LoadItems alone.
// Options and translations are taken from the application when the combo is constructed;
// without them the list stays empty and nothing is written. GUI thread only.
#pragma once

#include "ui/controls/BaseComboBox.h"
#include "ui/controls/BoundControlXmlHandler.h"

#include <map>
#include <string>

class CLanguageManager;
class CProgramOptions;

class wxDinamicComboBox : public wxBaseComboBox
{
public:
    wxDinamicComboBox() = default;
    wxDinamicComboBox(wxWindow* parent, wxWindowID id, const std::wstring& optionPath, bool readOnly,
                      const wxSize& size);

    // Fills the list from the options list at ControlXPath (nothing without a path); with
    // loadValue also selects the stored value. Afterwards the selection index and the
    // committed selection are the list's selection.
    virtual void LoadItems(bool loadValue);
    virtual void ReadValue();
    void SaveValue() override;
    void LoadValue() override { LoadItems(true); }
    // Writes the shown value to path (nothing for an empty path); the committed selection
    // becomes the list's selection.
    virtual void SaveValueTo(const std::wstring& path);

    // Empties the list; the entries' records too, unless the fixed-items flag is set.
    void Clear() override;
    std::wstring GetSelectedValue() const;
    // The Value of the first entry (in value order) that shows text; text itself when none.
    std::wstring FindValueByText(const std::wstring& text) const;
    // A copy of the record of the first entry showing text (empty text: the combo's text);
    // three empty strings when none does.
    ComboItemRecord GetItemRecord(const std::wstring& text = std::wstring()) const;
    // While set, clearing and loading keep the records; setting it remembers the selection.
    void SetFixedItems(bool fixed);
    // Lists every record again in value order and selects the remembered index when it is
    // still in range. True.
    bool RestoreItems();

protected:
    // Selects the list entry that shows the record of value; false when value has none.
    bool SelectRecordOf(const std::wstring& value);

    std::map<std::wstring, ComboItemRecord> m_values;
    CProgramOptions* m_options = nullptr;
    CLanguageManager* m_language = nullptr;
    bool m_fixedItems = false;
    int m_rememberedIndex = -1;

    wxDECLARE_DYNAMIC_CLASS(wxDinamicComboBox);
};

class wxComboBoxWithPrompt : public wxDinamicComboBox
{
public:
    wxComboBoxWithPrompt() = default;
    wxComboBoxWithPrompt(wxWindow* parent, wxWindowID id, const std::wstring& optionPath);

    void ReadValue() override;
    // Both only pass the event on to the parent.
    void OnSelectionChanged(wxCommandEvent& event) override;
    void OnTextChanged(wxCommandEvent& event) override;
    // A non-empty string becomes the first entry, selected; an empty one selects the
    // selection index again.
    virtual void SelectPrompt(wxCommandEvent& event);

protected:
    void PostPrompt(const std::wstring& text);

private:
    void DispatchPrompt(wxCommandEvent& event) { SelectPrompt(event); }
    wxDECLARE_EVENT_TABLE();
    wxDECLARE_DYNAMIC_CLASS(wxComboBoxWithPrompt);
};

class wxBrowseComboBox : public wxComboBoxWithPrompt
{
public:
    wxBrowseComboBox() = default;
    wxBrowseComboBox(wxWindow* parent, wxWindowID id, const std::wstring& optionPath);

    void OnSelectionChanged(wxCommandEvent& event) override;
    void OnTextChanged(wxCommandEvent& event) override { event.Skip(); }

    wxDECLARE_DYNAMIC_CLASS(wxBrowseComboBox);
};

// XRC object class "wxDinamicComboBox": "IsReadOnly" (read-only when its text holds a "1"),
// "size", "ControlXPath", "tooltip" (translated).
class wxDinamicComboBoxXmlHandler : public wxBoundControlXmlHandler
{
public:
    wxDinamicComboBoxXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxDinamicComboBoxXmlHandler);
};

// XRC object class "wxBrowseComboBox": "ControlXPath", then "size" applied, "tooltip".
class wxBrowseComboBoxXmlHandler : public wxBoundControlXmlHandler
{
public:
    wxBrowseComboBoxXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;
    wxDECLARE_DYNAMIC_CLASS(wxBrowseComboBoxXmlHandler);
};
