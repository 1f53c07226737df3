// wxEditWarningDlg: asked before captures go to an image editor or an add-in: all chosen
// captures, or the current one only. Layout "editwarningdlg.xrc" ("ID_EDIT_WARNING_DLG").
//
// Options under //ToolOptions/HidedSection: "ShowEditWarningDlg" non-zero means do not show
// again; "EditWarningDlgState" is the remembered choice (0 all chosen captures, 1 the
// current one). The text "wxID_WARNING_STATIC" has its "{1}" replaced by the count given.
// OK stores the show-again box and the choice and ends with wxID_OK; Cancel stores nothing.
// ShowModal of a suppressed dialog returns wxID_OK without showing; without its layout it
// says so and returns wxID_CANCEL (DialogLayout.h). After ShowModal GetEditState is the
// stored choice, whether or not the dialog showed. Made for one run; GUI thread only.
#pragma once

#include <wx/dialog.h>

class CProgramOptions;
class wxEditWarningDlg : public wxDialog
{
public:
    // options: where the choice is read and kept (none: the defaults, nothing kept).
    wxEditWarningDlg(wxWindow* parent, int count, CProgramOptions* options);

    int ShowModal() override;
    int GetEditState() const { return m_editState; }
    bool IsLoaded() const { return m_loaded; }

private:
    void OnOK(wxCommandEvent& event);

    wxWindow* m_owner;
    CProgramOptions* m_options;
    int m_editState = 0;
    bool m_loaded = false;
};
