// wxHeader_FooterDialog: the modal dialog in which the user edits the header and footer of
// the pages: whether each is inserted, its text (with a button that inserts the page-number
// token), its font and colour, its alignment, and whether the settings become the stored
// default. Its preview follows every change; it asks its parent layout panel to build the
// preview pages, so it must be created with that panel as parent.
//
// The layout comes from "Header_FooterDialog.xrc" in the program folder's "wxWidgets"
// folder (dialog "ID_HEADER_FOOTER_DIALOG"); without it the dialog has no controls.
// Header texts are stored without tab characters; footer texts keep them. OK writes the
// options as CommitHeaderFooterSettings says and ends the dialog, or stays open when the
// options file cannot be saved; Cancel drops every edit. The options store is borrowed.
// GUI thread only.
#pragma once

#include "ui/window/LayoutPages.h"

#include <wx/dialog.h>

class CProgramOptions;
class wxLayoutPreview;
class wxLayoutPreviewPanel;
class wxTextCtrl;

class wxHeader_FooterDialog : public wxDialog
{
public:
    wxHeader_FooterDialog(wxLayoutPreviewPanel* parent, const LayoutPages& pages, CProgramOptions* options,
                          const wxString& programFolder);

    HeaderFooterSettings GetSettings() const { return m_settings; }
    const LayoutPages& GetPages() const { return m_pages; }

private:
    void LoadControls(bool header);
    void EnableControls(bool header, bool enable);
    void UpdatePreview(bool header, bool footer);
    void OnInsert(bool header);
    void OnPageButton(bool header);
    void OnAlignment(bool header, int choice);
    void OnFont(bool header);
    void OnOK();
    void ShowFontLabels(bool header);
    wxWindow* Control(bool header, const char* name) const;

    wxLayoutPreviewPanel* m_panel;
    LayoutPages m_pages;
    HeaderFooterSettings m_settings;
    wxLayoutPreview* m_preview = nullptr;
    CProgramOptions* m_options;
    bool m_wasDefault = false;
};
