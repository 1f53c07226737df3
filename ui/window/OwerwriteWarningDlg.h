// OwerwriteWarningDlg: asks whether captures that another program changed on disk may
// overwrite the captures in the collection. Layout "owerwritewarningdlg.xrc"
// ("ID_OWERWRITE_CAPTURES_DLG").
//
// Options under //ToolOptions/HidedSection: "ShowOwerwriteCapturesWarningDlg" non-zero means
// do not show again; "OwerwriteCapturesState" is the remembered answer (1 overwrite). OK and
// Cancel both store the show-again box; OK stores the answer 1 and ends with wxID_OK, Cancel
// the answer 0 and ends with wxID_CANCEL. ShowModal of a suppressed dialog returns the
// remembered answer (wxID_OK for 1, else wxID_CANCEL) without showing; without its layout
// it says so and returns wxID_CANCEL (DialogLayout.h). Made for one run; GUI thread only.
#pragma once

#include <wx/dialog.h>

class CProgramOptions;
class OwerwriteWarningDlg : public wxDialog
{
public:
    // options: where the answer is read and kept (none: the defaults, nothing kept).
    OwerwriteWarningDlg(wxWindow* parent, CProgramOptions* options);

    int ShowModal() override;
    bool IsLoaded() const { return m_loaded; }

private:
    // Stores the show-again box and answer, then ends with result.
    void End(int answer, int result);

    wxWindow* m_owner;
    CProgramOptions* m_options;
    bool m_loaded = false;
};
