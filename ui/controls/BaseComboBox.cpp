/*
 * Sorts the native combo's events into the user's and the program's. Events raised while a
 * QuietChange lives end in the two Dispatch handlers; the others reach the virtual
 * OnSelectionChanged or OnTextChanged, which bring m_selectionIndex up to date.
 */
#include "ui/controls/BaseComboBox.h"

// Abstract: the binding operations belong to each concrete combo.
wxIMPLEMENT_ABSTRACT_CLASS(wxBaseComboBox, wxComboBox);

// clang-format off
wxBEGIN_EVENT_TABLE(wxBaseComboBox, wxComboBox)
    EVT_COMBOBOX(wxID_ANY, wxBaseComboBox::DispatchSelection)
    EVT_TEXT(wxID_ANY, wxBaseComboBox::DispatchText)
wxEND_EVENT_TABLE()
    // clang-format on

    wxBaseComboBox::wxBaseComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                   const wxSize& size, int n, const wxString choices[], long style,
                                   const wxValidator& validator, const wxString& name)
{
    // The window is created here and not by the base constructor, so that the events of setting
    // the first value already fall inside the quiet scope.
    QuietChange quiet(*this);
    Create(parent, id, value, pos, size, n, choices, style, validator, name);
}

void wxBaseComboBox::SetSelection(int index)
{
    {
        QuietChange quiet(*this);
        wxComboBox::SetSelection(index);
    }
    m_selectionIndex = index;
}

void wxBaseComboBox::CommitSelection()
{
    m_selectionIndex = GetSelection();
    m_committedSelection = m_selectionIndex;
}

void wxBaseComboBox::DispatchSelection(wxCommandEvent& event)
{
    if (IsQuiet())
        return;
    OnSelectionChanged(event);
}

void wxBaseComboBox::DispatchText(wxCommandEvent& event)
{
    // A read-only GTK combo reports every selection as a text change too; only typing is
    // a text change of the user's.
    if (IsQuiet() || HasFlag(wxCB_READONLY))
        return;
    OnTextChanged(event);
}

void wxBaseComboBox::OnSelectionChanged(wxCommandEvent& event)
{
    // Updated before the parent is told, so a handler that asks for the selection index gets the
    // new entry.
    m_selectionIndex = GetSelection();
    // The copy carries text, index and sender, but no client data.
    wxCommandEvent copy(wxEVT_COMBOBOX, GetId());
    copy.SetString(event.GetString());
    copy.SetInt(event.GetInt());
    copy.SetEventObject(event.GetEventObject());
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(copy);
}

void wxBaseComboBox::OnTextChanged(wxCommandEvent&)
{
    m_selectionIndex = -1;
}
