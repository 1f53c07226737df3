// wxPrintLayoutDialog: the print command's first dialog, in which the user lays the chosen
// captures out on pages in the embedded layout panel (without its output-resolution
// choice) before the print dialog.
//
// The layout is "PrintLayout.xrc" of the program's "wxWidgets" folder, dialog
// "ID_PRINT_LAYOUT_DLG" with "ID_PANEL_LAYOUT", "ID_OK_BTN", "ID_CANCEL_BTN" and the banner
// "ID_HEADER_PANEL". Without it the dialog has no window and ShowModal reports the missing
// file (DialogLayout.h). OK stays while the panel refuses a margin or the pages hold no
// image (a message says so); otherwise it ends with wxID_OK. Its maximum size keeps a tall
// dialog on the screen: when the whole dialog would not fit the work area's height, the
// banner is hidden.
//
// The panel's pages stay valid until the dialog is destroyed; the print dialog borrows them.
// GUI thread only.
#pragma once

#include "ui/window/LayoutPages.h"

#include <wx/dialog.h>

class CHelpController;
class PageLayout;
class wxLayoutPreviewPanel;

class wxPrintLayoutDialog : public wxDialog
{
public:
    // help: F1's help controller (none: F1 shows nothing).
    wxPrintLayoutDialog(wxWindow* parent, CHelpController* help);

    int ShowModal() override;
    wxSize GetMaxSize() const override;

    // Null when the layout did not load.
    wxLayoutPreviewPanel* GetLayoutPanel() const { return m_panel; }
    const LayoutPages* GetLayoutPages() const;
    PageLayout* GetPageLayout() const;
    void SaveLayoutOptions();

private:
    void OnOK(wxCommandEvent& event);

    wxWindow* m_owner;
    wxLayoutPreviewPanel* m_panel = nullptr;
    bool m_loaded = false;
};
