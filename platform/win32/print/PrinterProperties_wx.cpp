// The printer's settings dialog of the print dialog's Properties button: a small wx dialog
// with the printer's papers and the orientation.
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/print/Print.h"

#include "platform/win32/display/WxWindowHandle.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <cwchar>
#include <utility>

namespace
{
// Lets the user pick one of a printer's papers and an orientation, and writes the choice into a
// DEVMODEW. ShowPrinterProperties loads the papers, finds the entry to show first, then asks
// either the installed g_handler or a modal dialog. Both ways end in Choose, so the fields are
// changed in one place, and devMode is left as it came whenever the answer is FALSE.
snap::PrinterPropertiesHandler g_handler;

// Sizes go from hundredths of a millimetre to DEVMODEW's tenths: A4's 21000 by 29700 becomes 2100
// by 2970. They stay those of the upright paper for landscape too; only dmOrientation tells of the
// turn.
void Choose(const snap::PrinterMedia& m, bool landscape, DEVMODEW& devMode)
{
    devMode.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
    devMode.dmOrientation = landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    devMode.dmPaperSize = snap::PaperNumberOfSize(m.width, m.length);
    devMode.dmPaperWidth = static_cast<short>(m.width / 10);
    devMode.dmPaperLength = static_cast<short>(m.length / 10);
    std::wmemset(devMode.dmFormName, 0, CCHFORMNAME);
    // A name of 32 characters or more is left empty rather than cut, since a cut name would match
    // none of the papers; MakePrinterDc then goes by dmPaperSize.
    if (m.name.size() < CCHFORMNAME)
        std::wcsncpy(devMode.dmFormName, m.name.c_str(), CCHFORMNAME - 1);
}
} // namespace

namespace snap
{
void SetPrinterPropertiesHandler(PrinterPropertiesHandler handler)
{
    g_handler = std::move(handler);
}

BOOL ShowPrinterProperties(HWND owner, const std::wstring& printer, DEVMODEW& devMode)
{
    std::vector<PrinterMedia> media;
    size_t current = 0;
    if (!GetPrinterMedia(printer, media, current))
        return FALSE;
    // The printer's default paper stays selected when devMode names no form, or one that this
    // printer does not list.
    for (size_t i = 0; i < media.size(); ++i)
        if (devMode.dmFields & DM_FORMNAME && media[i].name == devMode.dmFormName)
            current = i;
    bool landscape = (devMode.dmFields & DM_ORIENTATION) && devMode.dmOrientation == DMORIENT_LANDSCAPE;
    if (g_handler)
    {
        size_t index = current;
        // The index comes back from the handler, so its range is checked before it is used on
        // media.
        if (!g_handler(media, index, landscape) || index >= media.size())
            return FALSE;
        Choose(media[index], landscape, devMode);
        return TRUE;
    }
    wxWindow* parent = owner ? GetWxWindow(owner) : nullptr;
    wxDialog dialog(parent ? wxGetTopLevelParent(parent) : nullptr, wxID_ANY, wxString(printer),
                    wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    dialog.SetName(wxS("PrinterProperties"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(&dialog, wxID_ANY, wxS("Paper size:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             8);
    // Filled in the order of media, so the selection read after the dialog is also an index into
    // media.
    wxArrayString names;
    for (const PrinterMedia& m : media)
        names.Add(wxString(m.displayName));
    auto* paper = new wxChoice(&dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, names);
    paper->SetName(wxS("PaperSize"));
    paper->SetSelection(static_cast<int>(current));
    row->Add(paper, 1);
    sizer->Add(row, 0, wxEXPAND | wxALL, 10);
    const wxString orientations[] = {wxS("Portrait"), wxS("Landscape")};
    auto* orientation = new wxRadioBox(&dialog, wxID_ANY, wxS("Orientation"), wxDefaultPosition,
                                       wxDefaultSize, 2, orientations, 1);
    orientation->SetName(wxS("Orientation"));
    orientation->SetSelection(landscape ? 1 : 0);
    sizer->Add(orientation, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(sizer);
    snap::CentreOnOwner(dialog);
    if (dialog.ShowModal() != wxID_OK || paper->GetSelection() < 0)
        return FALSE;
    Choose(media[static_cast<size_t>(paper->GetSelection())], orientation->GetSelection() == 1, devMode);
    return TRUE;
}
} // namespace snap
