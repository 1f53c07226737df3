/*
 * Runs the page-layout step of printing as a modal dialog around an embedded layout panel. The
 * constructor loads the layout and then looks up the panel, and either can fail by itself:
 * ShowModal therefore tests m_loaded, while the accessors and OnOK test m_panel. The pages and
 * settings stay inside the panel, and callers get pointers into it rather than copies.
 */
#include "ui/window/PrintLayoutDialog.h"

#include "ui/window/DialogLayout.h"
#include "ui/window/HelpTopic.h"
#include "ui/window/LayoutPreviewPanel.h"
#include "ui/window/PDFCreatorDlg.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"PrintLayout.xrc";
} // namespace

wxPrintLayoutDialog::wxPrintLayoutDialog(wxWindow* parent, CHelpController* help) : m_owner(parent)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_PRINT_LAYOUT_DLG");
    // Stopping here leaves m_panel null, so the accessors return null and SaveLayoutOptions does
    // nothing.
    if (!m_loaded)
        return;
    m_panel = dynamic_cast<wxLayoutPreviewPanel*>(FindWindow(XRCID("ID_PANEL_LAYOUT")));
    if (m_panel)
        m_panel->ShowOutputOptions(false);
    Bind(wxEVT_BUTTON, &wxPrintLayoutDialog::OnOK, this, XRCID("ID_OK_BTN"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, XRCID("ID_CANCEL_BTN"));
    snap::BindHelpTopic(*this, 220, help);
    // The cancel button has an XRC id instead of wxID_CANCEL, so Esc has to be told which button
    // it stands for.
    SetEscapeId(XRCID("ID_CANCEL_BTN"));
    Fit();
    if (parent)
        snap::CentreOnOwner(*this);
    else
        CentreOnScreen(wxBOTH);
}

int wxPrintLayoutDialog::ShowModal()
{
    return m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(m_owner, kFile);
}

wxSize wxPrintLayoutDialog::GetMaxSize() const
{
    // The cast is needed because the helper takes a mutable dialog: asking for the maximum size
    // may hide the banner.
    return snap::TallDialogMaxSize(const_cast<wxPrintLayoutDialog&>(*this), "ID_HEADER_PANEL");
}

const LayoutPages* wxPrintLayoutDialog::GetLayoutPages() const
{
    return m_panel ? &m_panel->GetLayoutPages() : nullptr;
}

PageLayout* wxPrintLayoutDialog::GetPageLayout() const
{
    return m_panel ? &m_panel->GetPageLayout() : nullptr;
}

void wxPrintLayoutDialog::SaveLayoutOptions()
{
    if (m_panel)
        m_panel->SaveLayoutOptions();
}

void wxPrintLayoutDialog::OnOK(wxCommandEvent& event)
{
    // The margins are checked before the cells.
    if (!m_panel || !m_panel->ValidateMargins())
        return;
    if (m_panel->GetLayoutPages().GetCells().empty())
    {
        const std::wstring caption = std::wstring(snap::ProductDisplayName().wc_str()) + L" ";
        MessageBoxW(
            nullptr,
            VarnelGetTranslation(L"Some margins are to big or Header/Footer is to big and the document "
                                 L"doesn't contain images."),
            caption.c_str(), MB_OK);
        return;
    }
    event.SetId(wxID_OK);
    EndModal(wxID_OK);
}
