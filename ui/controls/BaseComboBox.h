// wxBaseComboBox: the combo box of the option-bound family. It remembers the selection
// index (the entry the user or the program selected last; -1 after the user typed) and the
// committed selection (the index at the last load or save), and hands selection changes on
// to its parent window as a new wxEVT_COMBOBOX of its own id.
//
// GTK raises selection and text events for changes the program makes, which Windows does
// not: changes made through the program's own operations run inside a QuietChange scope,
// and the events they raise are dropped here, so only the user's changes move the indexes
// and reach the parent. GUI thread only.
#pragma once

#include "ui/controls/CustomControlBase.h"

#include <wx/combobox.h>

class wxBaseComboBox : public wxComboBox, public wxCustomControlBase
{
public:
    wxBaseComboBox() = default;
    wxBaseComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                   const wxSize& size, int n, const wxString choices[], long style,
                   const wxValidator& validator, const wxString& name);

    // Selects the entry (-1 clears the selection) and makes it the selection index.
    void SetSelection(int index) override;
    void SetSelection(long from, long to) override { wxComboBox::SetSelection(from, to); }

    bool IsSelectionChanged() const { return m_selectionIndex != m_committedSelection; }
    int GetCommittedSelection() const { return m_committedSelection; }
    int GetSelectionIndex() const { return m_selectionIndex; }

    // The user's selection: the selection index follows the list; a copy of the event goes
    // to the parent. The event is not skipped.
    virtual void OnSelectionChanged(wxCommandEvent& event);
    // The user's typing: the selection index becomes -1. Not skipped.
    virtual void OnTextChanged(wxCommandEvent& event);

protected:
    // While one lives, the events GTK raises for the program's changes are dropped.
    class QuietChange
    {
    public:
        explicit QuietChange(wxBaseComboBox& combo) : m_combo(combo) { ++m_combo.m_quiet; }
        ~QuietChange() { --m_combo.m_quiet; }
        QuietChange(const QuietChange&) = delete;
        QuietChange& operator=(const QuietChange&) = delete;

    private:
        wxBaseComboBox& m_combo;
    };
    bool IsQuiet() const { return m_quiet > 0; }
    // Both indexes become the list's current selection.
    void CommitSelection();

    int m_selectionIndex = -1;
    int m_committedSelection = -1;

private:
    void DispatchSelection(wxCommandEvent& event);
    void DispatchText(wxCommandEvent& event);

    int m_quiet = 0;
    wxDECLARE_EVENT_TABLE();
    wxDECLARE_ABSTRACT_CLASS(wxBaseComboBox);
};
