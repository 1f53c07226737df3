// The toolbar window's commands on the captures of the collection: copy, cut, delete, save,
// caption, paste and create PDF, by their buttons, accelerators and menu ids.
#include "ui/window/SnapcrestToolBar.h"

#include "ui/window/CaptionDlg.h"
#include "ui/window/DialogLayout.h"
#include "ui/window/PDFCreatorDlg.h"
#include "ui/window/ProgressDlg.h"
#include "ui/window/ReduceImagesDlg.h"
#include "ui/window/VarnelPreview.h"
#include "ui/window/VarnelThumbnails.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"
#include "capture/SnapcrestLocaleManager.h"

#include "framework/SystemInfo.h"

#include "platform/win32/Clipboard.h"
#include "platform/win32/GlobalMemory.h"
#include "platform/win32/Handle.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Shell.h"

#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cwchar>
#include <thread>

namespace
{
// The context menu's ids of the commands that run without regard to where the menu came from.
constexpr int kMenuCopyImage = 1;
constexpr int kMenuPaste = 2;
constexpr int kMenuCaption = 5;
constexpr int kMenuSave = 6;
constexpr int kMenuCreatePdf = 9;
constexpr int kMenuDelete = 10;

// The seven global hot keys are free while a command's dialog or box runs (another program
// may take one meanwhile) and registered again, silently, when the command ends, whichever
// way it ends.
class HotKeyBracket
{
public:
    HotKeyBracket() : m_app(GetCaptureToolApp())
    {
        if (m_app)
            m_app->UnregisterHotKeys();
    }
    ~HotKeyBracket()
    {
        if (m_app)
            m_app->RegisterHotKeys(false);
    }
    HotKeyBracket(const HotKeyBracket&) = delete;
    HotKeyBracket& operator=(const HotKeyBracket&) = delete;

private:
    CCaptureToolApp* m_app;
};

// The run-time "CaptureMode" set to a capture's mode for as long as the guard lives, and the
// value before it put back however the save ends: the next capture's profile must not change.
class CaptureModeScope
{
public:
    CaptureModeScope(CCaptureToolOptions* options, LONG mode) : m_options(options)
    {
        if (!m_options)
            return;
        m_options->GetRuntimeValue(L"CaptureMode", &m_saved);
        m_options->SetRuntimeValue(L"CaptureMode", _variant_t(mode, VT_I4));
    }
    ~CaptureModeScope()
    {
        if (m_options)
            m_options->SetRuntimeValue(L"CaptureMode", m_saved);
    }
    CaptureModeScope(const CaptureModeScope&) = delete;
    CaptureModeScope& operator=(const CaptureModeScope&) = delete;

private:
    CCaptureToolOptions* m_options;
    _variant_t m_saved;
};

// The full image of item for as long as the hold lives.
class ImageHold
{
public:
    explicit ImageHold(CImageItem* item) : m_item(item), m_image(item ? item->LoadImage() : nullptr) {}
    ~ImageHold()
    {
        if (m_item)
            m_item->ReleaseImage();
    }
    ImageHold(const ImageHold&) = delete;
    ImageHold& operator=(const ImageHold&) = delete;
    CxImage* Get() const { return m_image && m_image->IsValid() ? m_image : nullptr; }

private:
    CImageItem* m_item;
    CxImage* m_image;
};
} // namespace

bool wxSnapcrestToolBar::RunCaptureItemCommand(int id)
{
    if (id == kCopyCommand || id == kMenuCopyImage)
        CopyImage();
    else if (id == kCutCommand)
        CutImage();
    else if (id == kDeleteCommand || id == XRCID("ID_BUTTON_DELETE") ||
             (id == kMenuDelete && !m_menuFromPreview))
        DeleteChosen();
    else if (id == XRCID("ID_BUTTON_SAVE") || (id == kMenuSave && !m_menuFromPreview))
        SaveChosen();
    else if (id == XRCID("ID_EDIT_CAPTION_BTN") || id == kMenuCaption)
        EditCaption();
    else if (id == kMenuPaste)
        Paste();
    else if (id == XRCID("ID_BUTTON_CREATEPDF") || (id == kMenuCreatePdf && !m_menuFromPreview))
        CreatePdf();
    else
        return false;
    return true;
}

void wxSnapcrestToolBar::CopyImage()
{
    CCaptureToolApp* app = GetCaptureToolApp();
    CImageItem* item = m_collection.GetCurrentItem();
    if (!app || !item)
        return;
    ImageHold image(item);
    if (image.Get())
        app->GetCaptureEngine().CopyToClipboard(*image.Get());
}

void wxSnapcrestToolBar::CutImage()
{
    if (!m_collection.GetCurrentItem())
        return;
    CopyImage();
    m_collection.RemoveCurrent(true);
    UpdateButtons();
}

void wxSnapcrestToolBar::DeleteChosen()
{
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.empty())
        return;
    HotKeyBracket bracket;
    const int checked = m_collection.GetCheckedCount();
    const wxString text =
        wxString::Format(wxString(VarnelGetTranslation(L"Are you sure you want to delete %d item(s)")),
                         checked > 0 ? checked : 1);
    if (MessageBoxW(nullptr, text.wc_str(), snap::ProductDisplayName().wc_str(),
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_collection.RemoveChecked();
    UpdateButtons();
}

void wxSnapcrestToolBar::SaveChosen()
{
    CCaptureToolApp* app = GetCaptureToolApp();
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (!app || chosen.empty())
        return;
    HotKeyBracket bracket;
    wxReduceImagesDlg reduce(this, nullptr);
    if (reduce.ShowModal() != wxID_OK)
        return;
    // Nothing of the collection may go while the dialog runs, but a capture handed over by a
    // second start can push the oldest one out: save only what is still there.
    ImageItemList items;
    for (CImageItem* item : chosen)
        if (m_collection.IndexOf(item) >= 0)
            items.push_back(item);
    CString path;
    if (items.size() == 1)
    {
        CaptureModeScope mode(app->GetOptions(), items.front()->GetCaptureMode());
        ImageHold image(items.front());
        if (image.Get())
            app->GetCaptureEngine().SaveCapture(*image.Get(), path);
    }
    else if (items.size() > 1)
    {
        wxBusyCursor busy;
        app->GetCaptureEngine().SaveItem(items, path);
    }
}

void wxSnapcrestToolBar::EditCaption()
{
    CImageItem* item = m_collection.GetCurrentItem();
    if (!item)
        return;
    HotKeyBracket bracket;
    wxCaptionDlg dialog(this, wxString(item->GetDescription().GetString()));
    if (dialog.ShowModal() != wxID_OK || m_collection.IndexOf(item) < 0)
        return;
    item->SetDescription(dialog.GetCaption().wc_str());
    if (m_filmStrip)
        m_filmStrip->RefreshItem(item);
    if (m_preview)
        m_preview->Refresh();
}

void wxSnapcrestToolBar::Paste()
{
    if (!OpenClipboard(GetHandle()))
        return;
    if (IsClipboardFormatAvailable(CF_DIB))
        if (HANDLE dib = GetClipboardData(CF_DIB))
            AddBitmapCapture(m_collection, dib);
    CloseClipboard();
    UpdateButtons();
}

CImageItem* wxSnapcrestToolBar::AddBitmapCapture(CImageCache& collection, HANDLE dib)
{
    if (!dib)
        return nullptr;
    const size_t size = GlobalSize(dib);
    const void* bytes = GlobalLock(dib);
    CxImage image;
    const bool read = bytes && image.CreateFromDIB(bytes, size);
    if (bytes)
        GlobalUnlock(dib);
    if (!read || !image.IsValid())
        return nullptr;
    return collection.AddImage(&image, L"");
}

void wxSnapcrestToolBar::CreatePdf()
{
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.empty())
        return;
    HotKeyBracket bracket;
    wxPDFCreatorDlg dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::wstring fileName = dialog.GetFileName();
    const bool open = dialog.IsOpenCreatedPDF();
    // The reduce dialog sets its preset on a copy: the panel's pages stay as the panel made
    // them, and the pages written live until the worker is done with them.
    LayoutPages pages = dialog.GetLayoutPages();
    wxReduceImagesDlg reduce(this, &pages);
    if (reduce.ShowModal() != wxID_OK)
        return;
    int result = wxID_CANCEL;
    {
        wxProgressDlg progress(this, fileName, &pages);
        result = progress.ShowModal();
    }
    if (result != wxID_OK || !open || !FileExists(fileName.c_str()))
        return;
    auto* name = new wchar_t[fileName.size() + 1];
    std::wmemcpy(name, fileName.c_str(), fileName.size() + 1);
    try
    {
        std::thread(OpenDocumentThreadProc, name).detach();
    }
    catch (...)
    {
        delete[] name;
    }
}

unsigned wxSnapcrestToolBar::OpenDocumentThreadProc(wchar_t* name)
{
    const std::wstring file(name ? name : L"");
    delete[] name;
    if (file.empty())
        return 0;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | 0x200; // 0x200: environment substitution
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = 1; // SW_SHOWNORMAL
    const BOOL opened = ShellExecuteExW(&info);
    if (opened && info.hProcess)
        CloseHandle(info.hProcess);
    return opened ? 1 : 0;
}
