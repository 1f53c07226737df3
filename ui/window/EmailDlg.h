// wxEmailDlg: the dialog run before the chosen captures are mailed, where the user picks how
// they travel. Layout "EmailDlg.xrc" (dialog "ID_EMAIL_DLG") with the banner
// "ID_HEADER_PANEL", the read-only combo box "ID_EMAIL_ACTION_COMBOBOX", the page-layout
// panel "ID_PANEL_LAYOUT" and the buttons "ID_OK_BTN" and "ID_CANCEL_BTN".
//
// The combo box offers three entries, each carrying its action as EmailActionClientData:
// "Attach files to e-mail" (kMailAttachFiles), "Embed files in e-mail message"
// (kMailHtmlPage) and "Create PDF and attach to e-mail" (kMailPdf), translated. The dialog
// opens on the action stored in the attribute "DeliveredOption" of
// "//ToolOptions/HidedSection/EmailSenderDialog" (a missing or unknown value opens on the
// first entry); the layout panel is enabled exactly while the PDF entry is chosen. OK
// stores the action (as an integer) and ends with wxID_OK; Cancel stores nothing. The
// panel's layout settings are used for this mail and not stored. The help event and F1
// (GTK makes no help event of it) ask the program's help for topic 221.
//
// Its best size keeps it on the screen: without a maximum of its own in a direction the
// dialog takes what its sizer needs, at most the work area, and on a screen lower than its
// need the banner is hidden (snap::TallDialogMaxSize, as the PDF dialog). Without its layout
// the dialog has no window; ShowModal says so and returns wxID_CANCEL (DialogLayout.h).
// GUI thread only; the pages and images stay valid while the dialog lives.
#pragma once

#include <wx/clntdata.h>
#include <wx/dialog.h>

#include <vector>

class CHelpController;
class CProgramOptions;

class CImageItem;
class LayoutPages;
class wxComboBox;
class wxLayoutPreviewPanel;

// How the chosen captures travel with the mail.
enum MailAction
{
    kMailAttachFiles = 0, // each capture as an image file of its own type
    kMailHtmlPage = 1,    // one HTML page showing every capture as a PNG file
    kMailPdf = 2,         // one PDF laid out as the PDF command lays it out
};

class EmailActionClientData : public wxClientData
{
public:
    explicit EmailActionClientData(int action) : m_action(action) {}
    int GetAction() const { return m_action; }

private:
    int m_action;
};

class wxEmailDlg : public wxDialog
{
public:
    static constexpr int kHelpTopic = 221;

    // The action is read from and stored in options (none: nothing stored); help shows the
    // topic (none: no help).
    wxEmailDlg(wxWindow* parent, CProgramOptions* options, CHelpController* help);

    int ShowModal() override;

    int GetAction() const { return m_action; }
    // The panel's pages and images; empty without the panel.
    const LayoutPages& GetLayoutPages() const;
    const std::vector<CImageItem*>& GetImages() const;
    wxLayoutPreviewPanel* GetLayoutPanel() const { return m_panel; }
    wxComboBox* GetActionCombo() const { return m_combo; }
    bool IsLoaded() const { return m_loaded; }

protected:
    wxSize DoGetBestSize() const override;

private:
    // The action of the chosen entry; the panel follows it.
    void OnActionChanged();
    void OnOK(wxCommandEvent& event);

    wxComboBox* m_combo = nullptr;
    wxLayoutPreviewPanel* m_panel = nullptr;
    int m_action = kMailAttachFiles;
    bool m_loaded = false;
    CProgramOptions* m_options;
};
