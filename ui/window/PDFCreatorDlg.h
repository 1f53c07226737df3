// wxPDFCreatorDlg: the dialog run before captures are written into a PDF. Layout
// "CreatePDFDlg.xrc" (dialog "ID_CREATE_PDF_DLG") with the page-layout panel
// "ID_PANEL_LAYOUT", whose pages are the ones written, the banner "ID_HEADER_PANEL", the
// check box "ID_OPEN_PDF_CHECKBOX" and the buttons "ID_OK_BTN" and "ID_CANCEL_BTN".
//
// OK checks the margins (the panel says what is wrong), refuses pages without a cell with
// a box, and asks for the file ("Untitled", with the overwrite prompt); a file that another
// program holds is refused with "IOFileLockedDesc" naming it. Every refusal keeps the
// dialog open. Only an OK that ends the dialog writes options: the panel's layout and
// "IsOpenCreatedPDF" of "//ToolOptions/HidedSection/PDFCreatorDialogSettings" (a missing
// attribute reads as false). Without its layout the dialog has no window and its ShowModal
// says so and returns wxID_CANCEL (DialogLayout.h).
//
// GetMaxSize keeps a tall dialog on the screen: without a maximum of its own the dialog may
// grow to its sizer's minimum or the work area, whichever is smaller, and on a screen
// lower than that minimum the banner is hidden. snap::TallDialogMaxSize is the same for any
// dialog with such a banner. GUI thread only; the pages stay valid while the dialog lives.
#pragma once

#include <wx/dialog.h>

#include <string>

class CHelpController;
class CLanguageManager;
class CProgramOptions;
class LayoutPages;
class wxLayoutPreviewPanel;

class wxPDFCreatorDlg : public wxDialog
{
public:
    // The choice to open the PDF is read from and stored in options (none: nothing stored);
    // help: F1's help controller (none: F1 shows nothing); languages: the translator of the
    // framework's text items (none: the items as they are).
    wxPDFCreatorDlg(wxWindow* parent, CProgramOptions* options, CHelpController* help,
                    CLanguageManager* languages);

    int ShowModal() override;
    wxSize GetMaxSize() const override;

    const std::wstring& GetFileName() const { return m_fileName; }
    bool IsOpenCreatedPDF() const { return m_openCreatedPDF; }
    // The panel's pages; empty pages without the panel.
    const LayoutPages& GetLayoutPages() const;
    wxLayoutPreviewPanel* GetLayoutPanel() const { return m_panel; }
    bool IsLoaded() const { return m_loaded; }

    // The save dialog for a PDF; empty when it was cancelled or the file is in use.
    std::wstring AskFileName(const wxString& filter, wxWindow* parent);

private:
    void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);

    std::wstring m_fileName;
    bool m_openCreatedPDF = false;
    wxLayoutPreviewPanel* m_panel = nullptr;
    bool m_loaded = false;
    CProgramOptions* m_options;
    CLanguageManager* m_languages;
};

namespace snap
{
// The maximum size of dialog as wxPDFCreatorDlg::GetMaxSize gives it, hiding or showing
// the banner named bannerId (an XRC identifier).
wxSize TallDialogMaxSize(wxDialog& dialog, const char* bannerId);
} // namespace snap
