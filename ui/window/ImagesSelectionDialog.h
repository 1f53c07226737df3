// wxImagesSelectionDialog: the large, modal view of the whole collection that the toolbar's
// show-all button opens. Layout "ImagesSelectionDialog.xrc" ("ID_DIALOG"); the grid
// (ScrolledImagesControl.h) takes the place of "ID_SCROLLEDWINDOW".
//
// The user ticks captures, edits their captions in place (stored at once) and drags them to
// new places. OK writes the new order and the ticks into the collection and ends with
// wxID_OK; Cancel and Esc (without a drag) end with wxID_CANCEL and change neither. Select
// all and clear all set or clear every tick; clear all is enabled when at least one tick was
// set when the dialog opened or select all was used since. A capture that left the
// collection while the dialog ran keeps the order as it was (the ticks of the others are
// still written). Without its layout ShowModal says so and returns wxID_CANCEL
// (DialogLayout.h). Made for one run; GUI thread only.
#pragma once

#include "capture/ImageCache.h"

#include <wx/dialog.h>

class CHelpController;
class wxScrolledImagesControl;

class wxImagesSelectionDialog : public wxDialog
{
public:
    // help: F1's help controller (none: F1 shows nothing).
    wxImagesSelectionDialog(wxWindow* parent, CImageCache& collection, CHelpController* help,
                            wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize);

    int ShowModal() override;
    virtual void UpdateClearAllButton();
    wxScrolledImagesControl* GetGrid() const { return m_grid; }
    bool IsLoaded() const { return m_loaded; }

private:
    void OnOK(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    CImageCache& m_collection;
    wxWindow* m_owner;
    wxScrolledImagesControl* m_grid = nullptr;
    bool m_loaded = false;
};
