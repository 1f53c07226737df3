/*
 * Runs the dialog that collects a page layout and a file name for a PDF, and holds the sizing
 * helper for dialogs with a banner. The constructor loads the layout and binds the controls, and
 * the init event then puts in the translated labels and fits the window again. OnOK passes through
 * its checks in turn, each of which can return with the dialog still open, and stores the choices
 * only after a file was chosen. Callers read the file name, the open choice and the pages from the
 * dialog afterwards.
 */
#include "ui/window/PDFCreatorDlg.h"

#include "ui/window/DialogLayout.h"
#include "ui/window/HelpTopic.h"
#include "ui/window/LayoutPreviewPanel.h"

#include "capture/SnapcrestLocaleManager.h"

#include "framework/FolderInfo.h"
#include "framework/IndexedText.h"
#include "framework/LanguageManager.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/display/CommonDialog.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/CaughtException.h"

#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

namespace
{
const wchar_t kFile[] = L"CreatePDFDlg.xrc";
const wchar_t kSettings[] = L"//ToolOptions/HidedSection/PDFCreatorDialogSettings";
const wchar_t kOpenAttribute[] = L"IsOpenCreatedPDF";

bool ReadOpenChoice(CProgramOptions* options)
{
    if (!options)
        return false;
    // Catches everything, because a failed conversion of the variant raises _com_error, which is
    // not a std::exception. An unreadable choice counts as false.
    try
    {
        const _variant_t value = options->GetAttribute(kSettings, kOpenAttribute);
        return value.vt != VT_EMPTY && static_cast<bool>(value);
    }
    catch (...)
    {
        return false;
    }
}

const LayoutPages& NoPages()
{
    // GetLayoutPages returns a reference, so the empty pages need an object that outlives the
    // call.
    static const LayoutPages none;
    return none;
}
} // namespace

namespace snap
{
wxSize TallDialogMaxSize(wxDialog& dialog, const char* bannerId)
{
    // Calls the base version by name: wxPDFCreatorDlg::GetMaxSize is virtual and leads back here,
    // so a plain call would recurse without end.
    wxSize maximum = dialog.wxWindow::GetMaxSize();
    wxSizer* sizer = dialog.GetSizer();
    wxWindow* banner = dialog.FindWindow(XRCID(bannerId));
    if (!sizer)
        return maximum;
    // Window size minus client size is the room for frame and title bar, which the sizer's minimum
    // does not contain.
    wxSize needed = dialog.GetSize() - dialog.GetClientSize() + sizer->GetMinSize();
    // The need is that of the whole dialog, banner included, so hiding the banner does not
    // make room that shows it again.
    if (banner && !banner->IsShown())
        needed.y += banner->GetBestSize().y;
    const int display = wxDisplay::GetFromWindow(&dialog);
    // A window on no display gives wxNOT_FOUND, which is no valid index; display 0 stands in for
    // it.
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    // -1 is wxWidgets' mark for "no limit", so a maximum set on the dialog is kept and only a free
    // direction is computed.
    if (maximum.x == -1)
        maximum.x = std::min(needed.x, area.width);
    if (maximum.y == -1)
        maximum.y = std::min(needed.y, area.height);
    if (banner)
    {
        // Example: a need of 900 with an 80 high banner on a work area of 864 hides the banner and
        // gives 864 - 80 = 784. On the next call the sizer asks for 820, the 80 are added back,
        // and 900 still means hidden. Without that addition the banner would switch on and off
        // with each call.
        const bool hide = needed.y >= area.height;
        if (hide)
            maximum.y -= banner->GetBestSize().y;
        // True only when the banner's state has to change, so repeated size queries do not queue
        // further layouts.
        if (banner->IsShown() == hide)
        {
            banner->Show(!hide);
            // This function answers a size query that can come from the middle of a layout, so the
            // new layout waits for the event loop. The call is queued on the dialog itself and is
            // dropped if the dialog is destroyed first.
            dialog.CallAfter([&dialog] { dialog.Layout(); });
        }
    }
    return maximum;
}
} // namespace snap

wxPDFCreatorDlg::wxPDFCreatorDlg(wxWindow* parent, CProgramOptions* options, CHelpController* help,
                                 CLanguageManager* languages)
    : m_options(options), m_languages(languages)
{
    try
    {
        m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ID_CREATE_PDF_DLG");
        if (!m_loaded)
            return;
        m_panel = dynamic_cast<wxLayoutPreviewPanel*>(FindWindow(XRCID("ID_PANEL_LAYOUT")));
        m_openCreatedPDF = ReadOpenChoice(m_options);
        if (auto* open = dynamic_cast<wxCheckBox*>(FindWindow(XRCID("ID_OPEN_PDF_CHECKBOX"))))
            open->SetValue(m_openCreatedPDF);
        Bind(wxEVT_BUTTON, &wxPDFCreatorDlg::OnOK, this, XRCID("ID_OK_BTN"));
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, XRCID("ID_CANCEL_BTN"));
        Bind(
            wxEVT_CHECKBOX, [this](wxCommandEvent& event) { m_openCreatedPDF = event.IsChecked(); },
            XRCID("ID_OPEN_PDF_CHECKBOX"));
        Bind(wxEVT_INIT_DIALOG, &wxPDFCreatorDlg::OnInitDialog, this);
        snap::BindHelpTopic(*this, 222, help);
        SetEscapeId(XRCID("ID_CANCEL_BTN"));
        // Fitting comes first, since centring depends on the final size.
        Fit();
        snap::CentreOnOwner(*this);
    }
    catch (const std::exception&)
    {
        // The dialog shows what was made before the failure.
        snap::LogCaughtException(L"PDF dialog");
    }
}

int wxPDFCreatorDlg::ShowModal()
{
    return m_loaded ? wxDialog::ShowModal() : snap::ReportMissingLayout(GetParent(), kFile);
}

wxSize wxPDFCreatorDlg::GetMaxSize() const
{
    // The const_cast is needed because the helper may show or hide the banner, so this const query
    // can change what the dialog shows.
    return snap::TallDialogMaxSize(const_cast<wxPDFCreatorDlg&>(*this), "ID_HEADER_PANEL");
}

const LayoutPages& wxPDFCreatorDlg::GetLayoutPages() const
{
    return m_panel ? m_panel->GetLayoutPages() : NoPages();
}

void wxPDFCreatorDlg::OnInitDialog(wxInitDialogEvent& event)
{
    // Lets the default handler run too, which transfers data to the window.
    event.Skip();
    const struct
    {
        const char* id;
        const wchar_t* text;
    } labels[] = {{"wxID_STATIC_OUTPUT", L"Output resolution:"},
                  {"ID_RADIOBUTTON_LARGER", L"Higher (large file) "},
                  {"ID_RADIOBUTTON_SMALLER", L"Lower (small file)"}};
    for (const auto& label : labels)
        if (wxWindow* control = FindWindow(XRCID(label.id)))
        {
            control->SetLabel(wxString(VarnelGetTranslation(label.text)));
            // Drops the cached best size, so that the layout and Fit below measure the translated
            // text and not the old one.
            control->InvalidateBestSize();
        }
    // The new labels need their room before the dialog shows.
    if (m_panel)
        m_panel->Layout();
    Fit();
}

void wxPDFCreatorDlg::OnOK(wxCommandEvent&)
{
    if (!m_panel || !m_panel->ValidateMargins())
        return;
    // No cell means there are no images or the margins, header and footer leave no room;
    // PageLayout::BuildPages returns pages without cells in both cases.
    if (m_panel->GetLayoutPages().GetCells().empty())
    {
        MessageBoxW(
            nullptr,
            VarnelGetTranslation(L"Some margins are to big or Header/Footer is to big and the document "
                                 L"doesn't contain images."),
            snap::ProductDisplayName().wc_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    const std::wstring file =
        AskFileName(wxString(VarnelGetTranslation(L"PDF files (*.pdf)|*.pdf|All files (*.*)|*.*")), this);
    if (file.empty())
        return;
    m_fileName = file;
    m_panel->SaveLayoutOptions();
    if (m_options)
    {
        try
        {
            m_options->SetAttribute(kSettings, kOpenAttribute, _variant_t(m_openCreatedPDF ? 1 : 0, VT_INT));
        }
        catch (const std::exception&)
        {
            // The choice is not remembered; the PDF is still made.
            snap::LogCaughtException(L"PDF dialog");
        }
    }
    // The button has its own XRC identifier, so the validation that wxDialog does for wxID_OK is
    // called by hand here.
    if (Validate() && TransferDataFromWindow())
        EndModal(wxID_OK);
}

std::wstring wxPDFCreatorDlg::AskFileName(const wxString& filter, wxWindow* parent)
{
    // Stays empty until the last step, so a cancel, a file in use and an exception all look the
    // same to the caller.
    std::wstring result;
    try
    {
        const snap::FileDialogRequest request{snap::FileDialogKind::Save,
                                              parent ? snap::GetWindowHandle(parent) : nullptr,
                                              snap::ProductDisplayName().ToStdWstring(),
                                              L"",
                                              L"Untitled",
                                              filter.ToStdWstring(),
                                              -1,
                                              true,
                                              L""};
        std::wstring path;
        if (snap::ShowSaveFileDialog(request, path) != snap::kDialogOk || path.empty())
            return result;
        if (!IsPathAvailable(path.c_str()))
        {
            CString text =
                m_languages ? m_languages->Translate(L"IOFileLockedDesc") : CString(L"IOFileLockedDesc");
            ReplaceIndexedArgument(text, 1, path.c_str());
            MessageBoxW(parent ? snap::GetWindowHandle(parent) : nullptr, text.GetString(),
                        snap::ProductDisplayName().wc_str(), MB_OK | MB_ICONEXCLAMATION);
            return result;
        }
        result = path;
    }
    catch (const std::exception&)
    {
        // No file is chosen, as when cancelled.
        snap::LogCaughtException(L"PDF file name");
    }
    return result;
}
