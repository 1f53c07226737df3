// wxReduceImagesDlg: whether, and to which size, captures are shrunk before they are saved,
// mailed or written into a PDF. Layout "reduceimagesdlg.xrc" ("ID_REDUCE_IMAGES_DLG").
//
// Options under //ToolOptions/HidedSection: "ReduceImageSizeDlg" non-zero means do not show
// again; "ReduceImageSize" is the size: 0 none, 1 640 x 480, 2 800 x 600, 3 1024 x 768
// (ReduceImage.h). Opening reads the size: 0 opens with "ID_CHECKBOX_KEEP" cleared and the
// small size chosen, otherwise ticked with that size; the three radios are enabled exactly
// while the box is ticked. OK stores the size (0 when the box is clear) and the show-again
// box and ends with wxID_OK; Cancel stores nothing. ShowModal of a suppressed dialog returns
// wxID_OK without showing; without its layout it says so and returns wxID_CANCEL
// (DialogLayout.h). After ShowModal, shown or not, GetReduceSize is the stored size, also
// set as the reduce preset of the target when one was given (borrowed; may be null).
// Made for one run; GUI thread only.
#pragma once

#include <wx/dialog.h>

class LayoutPages;

class CProgramOptions;
class wxReduceImagesDlg : public wxDialog
{
public:
    // options: where the choice is read and kept (none: the defaults, nothing kept).
    wxReduceImagesDlg(wxWindow* parent, LayoutPages* target, CProgramOptions* options);

    int ShowModal() override;
    int GetReduceSize() const { return m_reduceSize; }
    bool IsLoaded() const { return m_loaded; }

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);
    void EnableRadios();

    wxWindow* m_owner;
    CProgramOptions* m_options;
    LayoutPages* m_target;
    int m_reduceSize = 0;
    bool m_loaded = false;
};
