#include "ui/window/ProgressDlg.h"

#include "ui/window/DialogLayout.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/TextConv.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <cctype>
#include <set>

namespace
{
const wchar_t kFile[] = L"ProgressDlg.xrc";
} // namespace

wxProgressDialogBase::wxProgressDialogBase(wxWindow* parent)
{
    m_loaded = snap::LoadDialogLayout(*this, parent, kFile, "ProgressDlg");
    if (!m_loaded)
        return;
    // Only the work's end closes the dialog: neither the close box nor Esc does.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { event.Veto(); });
    SetEscapeId(wxID_NONE);
    Fit();
    snap::CentreOnOwner(*this);
}

const wchar_t* wxProgressDialogBase::LayoutFileName()
{
    return kFile;
}

void wxProgressDialogBase::Post(std::function<void()> update)
{
    if (m_loaded)
        CallAfter(std::move(update));
}

void wxProgressDialogBase::PostInfoText(const std::wstring& text)
{
    Post(
        [this, text]
        {
            if (auto* info = dynamic_cast<wxStaticText*>(FindWindow(XRCID("ID_PROGRESS_INFO"))))
            {
                info->SetLabel(wxString(text));
                // A reason or a list of characters below the status: the text (of a fixed
                // size in the layout) and the dialog grow to show it.
                if (text.find(L'\n') != std::wstring::npos)
                {
                    wxClientDC dc(info);
                    dc.SetFont(info->GetFont());
                    const wxSize extent = dc.GetMultiLineTextExtent(wxString(text));
                    info->SetMinSize(wxSize(std::max(info->GetMinSize().GetWidth(), extent.GetWidth()),
                                            extent.GetHeight()));
                    Fit();
                    CentreOnParent();
                }
            }
        });
}

void wxProgressDialogBase::PostRange(int range)
{
    Post(
        [this, range]
        {
            if (auto* gauge = dynamic_cast<wxGauge*>(FindWindow(XRCID("ID_PROGRESS"))))
            {
                gauge->SetRange(std::max(range, 1));
                gauge->SetValue(std::min(gauge->GetValue(), gauge->GetRange()));
            }
        });
}

void wxProgressDialogBase::PostPosition(int position)
{
    Post(
        [this, position]
        {
            if (auto* gauge = dynamic_cast<wxGauge*>(FindWindow(XRCID("ID_PROGRESS"))))
                gauge->SetValue(std::clamp(position, 0, gauge->GetRange()));
        });
}

void wxProgressDialogBase::PostStep()
{
    Post(
        [this]
        {
            if (auto* gauge = dynamic_cast<wxGauge*>(FindWindow(XRCID("ID_PROGRESS"))))
                gauge->SetValue(std::min(gauge->GetValue() + 1, gauge->GetRange()));
        });
}

void wxProgressDialogBase::PostCloseButton(bool enable, const std::wstring& label)
{
    Post(
        [this, enable, label]
        {
            if (auto* button = dynamic_cast<wxButton*>(FindWindow(XRCID("ID_CLOSE_BUTTON"))))
            {
                button->SetLabel(wxString(label));
                button->Enable(enable);
                // Once it can end the dialog it is what Return and Space press.
                if (enable)
                {
                    button->SetDefault();
                    button->SetFocus();
                }
            }
        });
}

void wxProgressDialogBase::PostShowCloseButton(bool show)
{
    Post(
        [this, show]
        {
            if (wxWindow* button = FindWindow(XRCID("ID_CLOSE_BUTTON")))
                button->Show(show);
        });
}

void wxProgressDialogBase::QueueCloseClick()
{
    if (!m_loaded)
        return;
    wxCommandEvent* click = new wxCommandEvent(wxEVT_BUTTON, XRCID("ID_CLOSE_BUTTON"));
    GetEventHandler()->QueueEvent(click);
}

wxProgressDlg::wxProgressDlg(wxWindow* parent, const std::wstring& outputPath, const LayoutPages* pages)
    : wxProgressDialogBase(parent),
      m_driver(outputPath, pages, snap::Utf8FromWide(snap::ProductDisplayName().ToStdWstring()))
{
    if (!IsLoaded())
        return;
    m_driver.SetProgress(this);
    Bind(wxEVT_INIT_DIALOG, &wxProgressDlg::OnInitDialog, this);
    Bind(wxEVT_BUTTON, &wxProgressDlg::OnCloseButton, this, XRCID("ID_CLOSE_BUTTON"));
}

wxProgressDlg::~wxProgressDlg()
{
    // The worker reports to this dialog until its Finish: it ends before the dialog does.
    m_driver.JoinThread();
}

int wxProgressDlg::ShowModal()
{
    if (!IsLoaded())
        return snap::ReportMissingLayout(GetParent(), LayoutFileName());
    const int result = wxDialog::ShowModal();
    m_driver.JoinThread();
    return result;
}

void wxProgressDlg::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    if (!m_driver.StartThread())
        // No worker can report: the conversion counts as failed, and the user closes.
        Finish(2, 0);
}

void wxProgressDlg::OnCloseButton(wxCommandEvent&)
{
    if (m_state == 0)
    {
        if (Validate() && TransferDataFromWindow())
            EndModal(wxID_OK);
    }
    else
        EndModal(wxID_CANCEL);
}

int wxProgressDlg::SetInfoText(const std::wstring& text, int32_t)
{
    try
    {
        PostInfoText(text);
    }
    catch (...)
    {
        // Called by the writer's worker, which no exception may leave.
        snap::LogCaughtException(L"Progress");
    }
    return m_state;
}

int wxProgressDlg::SetRange(int32_t minimum, int32_t maximum)
{
    try
    {
        PostRange(maximum - minimum);
    }
    catch (...)
    {
        // Called by the writer's worker, which no exception may leave.
        snap::LogCaughtException(L"Progress");
    }
    return m_state;
}

int wxProgressDlg::SetStepSize(int32_t)
{
    return m_state;
}

int wxProgressDlg::SetPosition(int32_t position)
{
    try
    {
        PostPosition(position);
    }
    catch (...)
    {
        // Called by the writer's worker, which no exception may leave.
        snap::LogCaughtException(L"Progress");
    }
    return m_state;
}

int wxProgressDlg::Step()
{
    try
    {
        PostStep();
    }
    catch (...)
    {
        // Called by the writer's worker, which no exception may leave.
        snap::LogCaughtException(L"Progress");
    }
    return m_state;
}

int wxProgressDlg::GetState()
{
    return m_state;
}

void wxProgressDlg::Finish(int32_t result, int32_t)
{
    m_state = result;
    PostCloseButton(true, L"Close");
    if (result == 0)
    {
        const std::set<uint32_t>& boxes = m_driver.GetCharsWithoutFont();
        if (boxes.empty())
        {
            SetInfoText(VarnelGetTranslation(L"Success"), 0);
            QueueCloseClick();
            return;
        }
        // Boxes in place of letters must not pass unseen: the dialog stays until Close.
        std::string list = VarnelImageToPDF::CImagesToPDF::DescribeCharsWithoutFont(boxes);
        list[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(list[0])));
        SetInfoText(std::wstring(VarnelGetTranslation(L"Success")) + L"\n" + snap::WideFromUtf8(list) + L".",
                    0);
    }
    else
    {
        const std::string& why = m_driver.GetFailureReason();
        std::wstring text = VarnelGetTranslation(L"Failure");
        if (!why.empty())
            text += L"\n" + snap::WideFromUtf8(why);
        SetInfoText(text, 0);
    }
}
