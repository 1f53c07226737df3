/*
 * Builds the mail dialog from its layout and turns the selected combo box entry into the action
 * that the caller reads afterwards. The stored option picks the first selection; from then on
 * OnActionChanged keeps m_action and the layout panel in step with the combo box, and OnOK stores
 * m_action before the dialog ends. The combo box or the panel can be missing from the layout, so
 * both pointers are tested before use.
 */
#include "ui/window/EmailDlg.h"

#include "ui/window/DialogLayout.h"
#include "ui/window/HelpTopic.h"
#include "ui/window/LayoutPreviewPanel.h"
#include "ui/window/PDFCreatorDlg.h"

#include "capture/CaptureToolApp.h"
#include "capture/SnapcrestLocaleManager.h"

#include "framework/ProgramOptions.h"
#include "platform/win32/headless/CaughtException.h"

#include <wx/combobox.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"EmailDlg.xrc";
const wchar_t kSettings[] = L"//ToolOptions/HidedSection/EmailSenderDialog";
const wchar_t kDeliveredAttribute[] = L"DeliveredOption";

// The stored action; none, or a text that is no number, reads as -1.
int ReadDeliveredOption(CProgramOptions* options)
{
    if (!options)
        return -1;
    // The cast to long throws a _com_error when the text is no number. That type does not derive
    // from std::exception, hence the catch of everything.
    try
    {
        const _variant_t value = options->GetAttribute(kSettings, kDeliveredAttribute);
        return value.vt == VT_EMPTY ? -1 : static_cast<int>(static_cast<long>(value));
    }
    catch (...)
    {
        return -1;
    }
}

const LayoutPages& NoPages()
{
    // Static because GetLayoutPages returns a reference, which has to stay valid after the call.
    static const LayoutPages none;
    return none;
}

const std::vector<CImageItem*>& NoImages()
{
    static const std::vector<CImageItem*> none;
    return none;
}
} // namespace

wxEmailDlg::wxEmailDlg(wxWindow* parent, CProgramOptions* options, CHelpController* help) : m_options(options)
{
    try
    {
        m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_EMAIL_DLG");
        if (!m_loaded)
            return;
        m_combo = dynamic_cast<wxComboBox*>(FindWindow(XRCID("ID_EMAIL_ACTION_COMBOBOX")));
        m_panel = dynamic_cast<wxLayoutPreviewPanel*>(FindWindow(XRCID("ID_PANEL_LAYOUT")));
        if (m_combo)
        {
            const struct
            {
                const wchar_t* text;
                int action;
            } entries[] = {{L"Attach files to e-mail", kMailAttachFiles},
                           {L"Embed files in e-mail message", kMailHtmlPage},
                           {L"Create PDF and attach to e-mail", kMailPdf}};
            m_combo->Clear();
            // Stays 0 when no entry matches: a stored -1 or 7 opens on the first entry, while 2
            // equals kMailPdf and selects the PDF entry.
            int selection = 0;
            const int stored = ReadDeliveredOption(m_options);
            for (const auto& entry : entries)
            {
                // The combo box owns the client data from here on and deletes it. The action is
                // tied to the entry itself, so OnActionChanged need not derive it from the index.
                const int index = m_combo->Append(wxString(VarnelGetTranslation(entry.text)),
                                                  new EmailActionClientData(entry.action));
                if (entry.action == stored)
                    selection = index;
            }
            m_combo->SetSelection(selection);
            m_combo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnActionChanged(); });
        }
        // SetSelection sends no event, so this call sets m_action and the panel for the opening
        // state. Without a combo box the action stays kMailAttachFiles and the panel is disabled.
        OnActionChanged();
        Bind(wxEVT_BUTTON, &wxEmailDlg::OnOK, this, XRCID("ID_OK_BTN"));
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, XRCID("ID_CANCEL_BTN"));
        snap::BindHelpTopic(*this, kHelpTopic, help);
        SetEscapeId(XRCID("ID_CANCEL_BTN"));
        // The size must be settled first, as centring works from it.
        Fit();
        CentreOnScreen(wxBOTH);
    }
    catch (const std::exception&)
    {
        // The dialog shows what was made before the failure.
        snap::LogCaughtException(L"E-mail dialog");
    }
}

int wxEmailDlg::ShowModal()
{
    return m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(GetParent(), kFile);
}

const LayoutPages& wxEmailDlg::GetLayoutPages() const
{
    return m_panel ? m_panel->GetLayoutPages() : NoPages();
}

const std::vector<CImageItem*>& wxEmailDlg::GetImages() const
{
    return m_panel ? m_panel->GetImages() : NoImages();
}

wxSize wxEmailDlg::DoGetBestSize() const
{
    // m_loaded is still false while LoadDialogLayout runs, so a size asked for during the load
    // comes from the base class.
    if (!m_loaded)
        return wxDialog::DoGetBestSize();
    return snap::TallDialogMaxSize(const_cast<wxEmailDlg&>(*this), "ID_HEADER_PANEL");
}

void wxEmailDlg::OnActionChanged()
{
    const int selection = m_combo ? m_combo->GetSelection() : wxNOT_FOUND;
    // With nothing selected, or an entry without its data, m_action keeps its last value.
    if (selection != wxNOT_FOUND)
        if (auto* data = dynamic_cast<EmailActionClientData*>(m_combo->GetClientObject(unsigned(selection))))
            m_action = data->GetAction();
    if (m_panel)
    {
        m_panel->Enable(m_action == kMailPdf);
        m_panel->Refresh();
    }
}

void wxEmailDlg::OnOK(wxCommandEvent&)
{
    if (m_options)
    {
        try
        {
            m_options->SetAttribute(kSettings, kDeliveredAttribute, _variant_t(m_action, VT_INT));
        }
        catch (const std::exception&)
        {
            // The choice is not remembered; the mail still goes.
            snap::LogCaughtException(L"E-mail dialog");
        }
    }
    EndModal(wxID_OK);
}
