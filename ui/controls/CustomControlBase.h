// wxCustomControlBase: the binding of a control of the options dialog to one option of
// "options.xml". ControlXPath is the option path (an XPath; the option's value is the
// attribute "Value" of the first node it selects); an empty path leaves the control unbound,
// and then LoadValue and SaveValue change nothing. LoadValue shows the stored value,
// SaveValue writes the shown one back into the options object's working document (the file
// is written when the application saves its options). The dialog base walks its windows and
// calls both through this interface. GUI thread only.
//
// ComboItemRecord is one entry of an options list: Value (stored when the entry is chosen),
// Name (as written in the options file, a text item) and Text (Name translated, shown).
#pragma once

#include <string>

#include <wx/event.h>

class wxCustomControlBase
{
public:
    virtual ~wxCustomControlBase() = default;
    virtual void SaveValue() = 0;
    virtual void LoadValue() = 0;

    std::wstring ControlXPath;
};

struct ComboItemRecord
{
    std::wstring Value;
    std::wstring Name;
    std::wstring Text;
};

// Posted (never sent) by the bound combos to themselves, so that their selection changes
// after the native list has finished its own selection processing. A wxCommandEvent whose
// string is the value to show.
wxDECLARE_EVENT(wxEVT_COMBO_PROMPT, wxCommandEvent);
