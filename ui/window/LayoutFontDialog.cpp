/*
 * Asks for a font family, point size and colour, either through an installed handler or through a
 * modal dialog built on the spot. ChooseLayoutFont works on copies or on controls and writes to
 * the caller's variables only after acceptance, so a refusal leaves them as they were.
 */
#include "ui/window/LayoutFontDialog.h"

#include "platform/win32/display/DialogBox.h"

#include <wx/button.h>
#include <wx/clrpicker.h>
#include <wx/dialog.h>
#include <wx/fontenum.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{
snap::LayoutFontHandler& Handler()
{
    // A function-local static is constructed on first use, so a handler can be installed even
    // during static initialisation.
    static snap::LayoutFontHandler handler;
    return handler;
}
} // namespace

void snap::SetLayoutFontHandler(LayoutFontHandler handler)
{
    Handler() = std::move(handler);
}

bool ChooseLayoutFont(wxWindow* parent, LayoutFont& font, COLORREF& colour)
{
    if (Handler())
    {
        // The handler gets copies: if it edits them and then returns false, the caller's values
        // stay untouched.
        LayoutFont chosenFont = font;
        COLORREF chosenColour = colour;
        if (!Handler()(chosenFont, chosenColour))
            return false;
        font = chosenFont;
        colour = chosenColour;
        return true;
    }
    wxDialog dialog(parent, wxID_ANY, wxT("Font"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxArrayString faces = wxFontEnumerator::GetFacenames();
    faces.Sort();
    auto* families = new wxListBox(&dialog, wxID_ANY, wxDefaultPosition, wxSize(240, 200), faces);
    const int current = families->FindString(font.faceName);
    if (current != wxNOT_FOUND)
        families->SetSelection(current);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The size is brought into the control's range first: 0 starts as 1 and 500 as 400, and OK
    // then stores the adjusted value.
    auto* size = new wxSpinCtrl(&dialog, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS, 1, 400, std::clamp(font.pointSize, 1, 400));
    auto* picker = new wxColourPickerCtrl(&dialog, wxID_ANY,
                                          wxColour(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    row->Add(new wxStaticText(&dialog, wxID_ANY, wxT("Size")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(size, 0, wxRIGHT, 12);
    row->Add(new wxStaticText(&dialog, wxID_ANY, wxT("Colour")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    row->Add(picker);
    sizer->Add(families, 1, wxEXPAND | wxALL, 8);
    sizer->Add(row, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    dialog.SetSizerAndFit(sizer);
    snap::CentreOnOwner(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // A family that is not installed matches no row, so without a new pick the old face name
    // survives OK.
    if (families->GetSelection() != wxNOT_FOUND)
        font.faceName = families->GetStringSelection().ToStdWstring();
    font.pointSize = size->GetValue();
    const wxColour chosen = picker->GetColour();
    colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
    return true;
}
