/*
 * Asks which captures an edit applies to and remembers the answer in the program options. A click
 * on a radio button changes m_editState alone; OnOK writes it out together with the flag that
 * suppresses the dialog. ShowModal tests that flag first and finishes by reading the stored state
 * again, so the options decide what the caller gets.
 */
#include "ui/window/EditWarningDlg.h"

#include "platform/win32/display/DialogBox.h"

#include "ui/window/DialogLayout.h"

#include "ui/controls/OptionValue.h"

#include "framework/IndexedText.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"editwarningdlg.xrc";
const wchar_t kShow[] = L"//ToolOptions/HidedSection/ShowEditWarningDlg";
const wchar_t kState[] = L"//ToolOptions/HidedSection/EditWarningDlgState";
} // namespace

wxEditWarningDlg::wxEditWarningDlg(wxWindow* parent, int count, CProgramOptions* options)
    : m_owner(parent), m_options(options)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_EDIT_WARNING_DLG");
    // Read ahead of the load check, so the stored choice is there even without a layout.
    m_editState = snap::ReadOptionInt(m_options, kState, 0);
    if (!m_loaded)
        return;
    auto* all = dynamic_cast<wxRadioButton*>(FindWindow(XRCID("ID_EDIT_ALL_RADIOBUTTON")));
    auto* current = dynamic_cast<wxRadioButton*>(FindWindow(XRCID("ID_EDIT_CURENT_RADIOBUTTON")));
    if (all && m_editState == 0)
        all->SetValue(true);
    if (current && m_editState != 0)
        current->SetValue(true);
    if (all)
        all->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_editState = 0; });
    if (current)
        current->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { m_editState = 1; });
    if (auto* text = dynamic_cast<wxStaticText*>(FindWindow(XRCID("wxID_WARNING_STATIC"))))
    {
        CString label(text->GetLabel().wc_str());
        // Done before Fit, since the number can change the width of the label.
        ReplaceIndexedNumber(label, 1, count);
        text->SetLabel(wxString(label.GetString()));
    }
    Bind(wxEVT_BUTTON, &wxEditWarningDlg::OnOK, this, XRCID("ID_OK_BTN"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, XRCID("ID_CANCEL_BTN"));
    SetEscapeId(XRCID("ID_CANCEL_BTN"));
    Fit();
    snap::CentreOnOwner(*this);
}

int wxEditWarningDlg::ShowModal()
{
    int result = wxID_OK;
    if (snap::ReadOptionInt(m_options, kShow, 0) == 0)
        result = m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(m_owner, kFile);
    // This drops a choice that was clicked but not confirmed: with 0 stored, a click sets 1 and
    // Cancel brings back 0.
    m_editState = snap::ReadOptionInt(m_options, kState, 0);
    return result;
}

void wxEditWarningDlg::OnOK(wxCommandEvent&)
{
    auto* again = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_SHOW_AGAIN")));
    // An unticked or missing check box stores 0, so the dialog shows again next time.
    snap::WriteOptionInt(m_options, kShow, again && again->GetValue() ? 1 : 0);
    snap::WriteOptionInt(m_options, kState, m_editState);
    EndModal(wxID_OK);
}
