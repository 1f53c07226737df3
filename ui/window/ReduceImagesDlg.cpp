/*
 * Asks for the reduction size and keeps the answer in the program options. The constructor loads
 * the layout and binds the controls only if that worked; OnInitDialog fills them from the stored
 * size, the radios keep the pending choice in m_reduceSize, and OnOK writes it back. ShowModal
 * reads the option again at the end instead of relying on the member, so OK, Cancel and a
 * suppressed run all finish with the stored value.
 */
#include "ui/window/ReduceImagesDlg.h"

#include "platform/win32/display/DialogBox.h"

#include "ui/window/DialogLayout.h"
#include "ui/window/LayoutPages.h"

#include "ui/controls/OptionValue.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"reduceimagesdlg.xrc";
const wchar_t kShow[] = L"//ToolOptions/HidedSection/ReduceImageSizeDlg";
const wchar_t kSize[] = L"//ToolOptions/HidedSection/ReduceImageSize";
// The radios of the sizes 1, 2, 3.
const char* const kRadios[] = {"ID_RADIO_SMALL", "ID_RADIO_MEDIUM", "ID_RADIO_LARGE"};
} // namespace

wxReduceImagesDlg::wxReduceImagesDlg(wxWindow* parent, LayoutPages* target, CProgramOptions* options)
    : m_owner(parent), m_options(options), m_target(target)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_REDUCE_IMAGES_DLG");
    if (!m_loaded)
        return;
    // size is captured by value, so each radio's handler stores its own number: ID_RADIO_MEDIUM is
    // kRadios[1] and stores 2.
    for (int size = 1; size <= 3; ++size)
        Bind(
            wxEVT_RADIOBUTTON, [this, size](wxCommandEvent&) { m_reduceSize = size; },
            XRCID(kRadios[size - 1]));
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { EnableRadios(); }, XRCID("ID_CHECKBOX_KEEP"));
    Bind(wxEVT_BUTTON, &wxReduceImagesDlg::OnOK, this, XRCID("ID_OK_BTN"));
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, XRCID("ID_CANCEL_BTN"));
    Bind(wxEVT_INIT_DIALOG, &wxReduceImagesDlg::OnInitDialog, this);
    SetEscapeId(XRCID("ID_CANCEL_BTN"));
    Fit();
    snap::CentreOnOwner(*this);
}

int wxReduceImagesDlg::ShowModal()
{
    int result = wxID_OK;
    if (snap::ReadOptionInt(m_options, kShow, 0) == 0)
        result = m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(m_owner, kFile);
    // m_reduceSize may hold an unconfirmed choice here: with 1 stored, picking the large radio and
    // cancelling leaves 3 in it until this read.
    m_reduceSize = snap::ReadOptionInt(m_options, kSize, 0);
    if (m_target)
        m_target->SetReducePreset(m_reduceSize);
    return result;
}

void wxReduceImagesDlg::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    m_reduceSize = snap::ReadOptionInt(m_options, kSize, 0);
    auto* keep = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_CHECKBOX_KEEP")));
    if (m_reduceSize == 0)
    {
        // No reduction stored: the box is clear and the small size waits for it.
        if (keep)
            keep->SetValue(false);
        m_reduceSize = 1;
    }
    else if (keep)
        keep->SetValue(true);
    // A stored value outside 1 to 3 ticks the box but selects no radio; the test keeps the index
    // inside kRadios.
    if (m_reduceSize >= 1 && m_reduceSize <= 3)
        if (auto* radio = dynamic_cast<wxRadioButton*>(FindWindow(XRCID(kRadios[m_reduceSize - 1]))))
            radio->SetValue(true);
    EnableRadios();
}

void wxReduceImagesDlg::EnableRadios()
{
    auto* keep = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_CHECKBOX_KEEP")));
    const bool enable = keep && keep->GetValue();
    for (const char* name : kRadios)
        if (wxWindow* radio = FindWindow(XRCID(name)))
            radio->Enable(enable);
}

void wxReduceImagesDlg::OnOK(wxCommandEvent&)
{
    auto* keep = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_CHECKBOX_KEEP")));
    // A radio stays selected while the box is clear, so the size must be zeroed here before it is
    // stored.
    if (!keep || !keep->GetValue())
        m_reduceSize = 0;
    snap::WriteOptionInt(m_options, kSize, m_reduceSize);
    auto* again = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_SHOW_AGAIN")));
    snap::WriteOptionInt(m_options, kShow, again && again->GetValue() ? 1 : 0);
    EndModal(wxID_OK);
}
