#include "ui/window/PrintLayoutDialog.h"

#include "ui/window/DialogLayout.h"
#include "ui/window/LayoutPreviewPanel.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/MessageBox.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"PrintLayout.xrc";

// The maximum size of a dialog whose whole layout may be taller than the screen's work area:
// the dialog at its sizer's minimum, within the work area, the banner hidden (and its
// height taken off) when even that does not fit. Maximum sizes of -1 take these values.
wxSize MaxSizeOnScreen(const wxDialog& dialog, wxWindow* banner)
{
    wxSize max = dialog.wxDialog::GetMaxSize();
    wxSize needed = dialog.GetSize() - dialog.GetClientSize();
    if (wxSizer* sizer = dialog.GetSizer())
        needed += sizer->GetMinSize();
    const int display = wxDisplay::GetFromWindow(&dialog);
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    if (max.x == -1)
        max.x = std::min(needed.x, area.width);
    if (max.y == -1)
        max.y = std::min(needed.y, area.height);
    if (banner)
    {
        const bool tooTall = needed.y >= area.height;
        if (tooTall)
            max.y -= banner->GetSize().y;
        if (banner->IsShown() == tooTall)
            banner->Show(!tooTall);
    }
    return max;
}
} // namespace

wxPrintLayoutDialog::wxPrintLayoutDialog(wxWindow* parent) : m_owner(parent)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_PRINT_LAYOUT_DLG");
    if (!m_loaded)
        return;
    m_panel = dynamic_cast<wxLayoutPreviewPanel*>(FindWindow(XRCID("ID_PANEL_LAYOUT")));
    if (m_panel)
        m_panel->ShowOutputOptions(false);
    Bind(wxEVT_BUTTON, &wxPrintLayoutDialog::OnOK, this, XRCID("ID_OK_BTN"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, XRCID("ID_CANCEL_BTN"));
    SetEscapeId(XRCID("ID_CANCEL_BTN"));
    Fit();
    if (parent)
        CentreOnParent(wxBOTH);
    else
        CentreOnScreen(wxBOTH);
}

int wxPrintLayoutDialog::ShowModal()
{
    return m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(m_owner, kFile);
}

wxSize wxPrintLayoutDialog::GetMaxSize() const
{
    return MaxSizeOnScreen(*this, FindWindow(XRCID("ID_HEADER_PANEL")));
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
