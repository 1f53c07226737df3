#include "ui/window/SnapcrestToolBar.h"

#include "capture/CxImageEx.h"
#include "capture/SnapcrestLocaleManager.h"

#include "platform/win32/Path.h"
#include "platform/win32/SystemMetrics.h"
#include "platform/win32/WxWindowHandle.h"

#include <wx/colordlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tooltip.h>

wxSnapcrestToolBar::wxSnapcrestToolBar(CImageCache& collection)
    : wxDialog(nullptr, wxID_ANY, wxString(VarnelGetTranslation(L"Snapcrest")), wxDefaultPosition,
               wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX),
      m_collection(collection)
{
    m_lastFrameRect[0] = GetSystemMetrics(SM_CXFULLSCREEN) / 2 - 200;
    m_lastFrameRect[1] = GetSystemMetrics(SM_CYFULLSCREEN) / 2 - 150;
    m_lastFrameRect[2] = 400;
    m_lastFrameRect[3] = 300;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_countLabel = new wxStaticText(this, wxID_ANY, wxEmptyString);
    sizer->Add(m_countLabel, 0, wxALL, 12);
    SetSizerAndFit(sizer);
    SetMinClientSize(wxSize(320, 60));
    UpdateCountLabel();
    snap::GetWindowHandle(this);
    m_collection.AddListener(this);
}

wxSnapcrestToolBar::~wxSnapcrestToolBar() = default;

bool wxSnapcrestToolBar::Show(bool show)
{
    return wxDialog::Show(show);
}

void wxSnapcrestToolBar::Refresh()
{
    wxDialog::Refresh(true, nullptr);
}

void wxSnapcrestToolBar::Update()
{
    wxDialog::Update();
}

bool wxSnapcrestToolBar::Destroy()
{
    return wxDialog::Destroy();
}

void wxSnapcrestToolBar::OpenImageFiles(const wchar_t* text)
{
    if (m_opening || !text)
        return;
    m_opening = true;
    const std::wstring list(text);
    size_t start = 0;
    while (start < list.size())
    {
        size_t end = list.find(L',', start);
        if (end == std::wstring::npos)
            end = list.size();
        const std::wstring path = list.substr(start, end - start);
        start = end + 1;
        if (path.empty())
            continue;
        const int type = GetImageTypeOfFile(path.c_str());
        if (type == -1)
            continue;
        CxImage image;
        if (!image.Load(path.c_str(), static_cast<DWORD>(type)))
            continue;
        if (CImageItem* item = m_collection.AddImage(&image, snap::PathExtension(path).c_str()))
            item->SetText(snap::PathFileName(path).c_str());
    }
    m_opening = false;
    UpdateButtons();
}

void wxSnapcrestToolBar::UpdateButtons()
{
    UpdateCountLabel();
}

void wxSnapcrestToolBar::EnableToolTips(bool enable)
{
    m_toolTips = enable;
    wxToolTip::Enable(enable);
}

int wxSnapcrestToolBar::ShowColourDialog(COLORREF& colour)
{
    wxColourData data;
    data.SetColour(wxColour(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() != wxID_OK)
        return wxID_CANCEL;
    const wxColour chosen = dialog.GetColourData().GetColour();
    colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
    return wxID_OK;
}

BOOL wxSnapcrestToolBar::MessageHook(MSG*)
{
    // wxWidgets' tool tips follow the mouse by themselves on GTK: nothing to relay.
    return TRUE;
}

HWND wxSnapcrestToolBar::GetHandle()
{
    return snap::GetWindowHandle(this);
}

void wxSnapcrestToolBar::OnItemAdded(CImageItem*) {}

void wxSnapcrestToolBar::OnCurrentChanged(CImageItem*) {}

void wxSnapcrestToolBar::OnItemRemoved(CImageItem*)
{
    UpdateCountLabel();
}

void wxSnapcrestToolBar::OnItemStateChanged(CImageItem*)
{
    UpdateCountLabel();
}

void wxSnapcrestToolBar::UpdateCountLabel()
{
    int checked = 0;
    for (CImageItem* item : m_collection.GetItems())
        checked += item->GetState() == 1 ? 1 : 0;
    m_countLabel->SetLabel(wxString::Format("%d", checked));
}
