// wxCaptionDlg: the small modal dialog in which the user edits the caption of the current
// capture. Layout "CaptionDialog.xrc" ("ID_CAPTION_DIALOG"), centred on the screen, titled
// with the product name and the translated " - Caption Dialog". The text field "ID_CAPTION"
// starts with the given caption; every change of it becomes the dialog's caption, which the
// caller reads after ShowModal and uses only after wxID_OK (Cancel keeps the last typed
// text here). The layout's wxID_OK and wxID_CANCEL buttons end the dialog. Without its
// layout the caption stays empty and ShowModal says so and returns wxID_CANCEL
// (DialogLayout.h). Made for one run; GUI thread only.
#pragma once

#include <wx/dialog.h>

class wxCaptionDlg : public wxDialog
{
public:
    wxCaptionDlg(wxWindow* parent, const wxString& caption);

    int ShowModal() override;
    const wxString& GetCaption() const { return m_caption; }
    bool IsLoaded() const { return m_loaded; }

private:
    wxWindow* m_owner;
    wxString m_caption;
    bool m_loaded = false;
};
