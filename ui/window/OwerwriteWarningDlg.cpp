/*
 * Asks a yes-or-no question once and can replay the answer later without a window. Both buttons go
 * through End, which stores the check box and the answer before it closes the dialog. The next
 * ShowModal reads these two options first.
 */
#include "ui/window/OwerwriteWarningDlg.h"

#include "platform/win32/display/DialogBox.h"

#include "ui/window/DialogLayout.h"

#include "ui/controls/OptionValue.h"

#include <wx/checkbox.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"owerwritewarningdlg.xrc";
const wchar_t kShow[] = L"//ToolOptions/HidedSection/ShowOwerwriteCapturesWarningDlg";
const wchar_t kState[] = L"//ToolOptions/HidedSection/OwerwriteCapturesState";
} // namespace

OwerwriteWarningDlg::OwerwriteWarningDlg(wxWindow* parent, CProgramOptions* options)
    : m_owner(parent), m_options(options)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_OWERWRITE_CAPTURES_DLG");
    if (!m_loaded)
        return;
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { End(1, wxID_OK); }, XRCID("ID_OK_BTN"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { End(0, wxID_CANCEL); }, XRCID("ID_CANCEL_BTN"));
    SetEscapeId(XRCID("ID_CANCEL_BTN"));
    Fit();
    snap::CentreOnOwner(*this);
}

int OwerwriteWarningDlg::ShowModal()
{
    // Comes before the check for the layout, so a remembered answer counts even when the layout
    // could not be loaded.
    if (snap::ReadOptionInt(m_options, kShow, 0) != 0)
        return snap::ReadOptionInt(m_options, kState, 0) == 1 ? wxID_OK : wxID_CANCEL;
    return m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(m_owner, kFile);
}

void OwerwriteWarningDlg::End(int answer, int result)
{
    auto* again = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_SHOW_AGAIN")));
    // A layout without the check box stores 0, so the question is asked again next time.
    snap::WriteOptionInt(m_options, kShow, again && again->GetValue() ? 1 : 0);
    snap::WriteOptionInt(m_options, kState, answer);
    EndModal(result);
}
