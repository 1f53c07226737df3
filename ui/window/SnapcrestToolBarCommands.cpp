// The toolbar window's commands on the captures of the collection: copy, cut, delete, save,
// caption, paste, print, create PDF, e-mail, the recognised text, show all, options, open with
// and the context menu, by their buttons, accelerators and menu ids.
// context menu, by their buttons, accelerators and menu ids.
#include "ui/window/SnapcrestToolBar.h"

#include "ui/window/CaptionDlg.h"
#include "ui/window/CustomPrintDialog.h"
#include "ui/window/DialogLayout.h"
#include "ui/window/EditWarningDlg.h"
#include "ui/window/EmailDlg.h"
#include "ui/window/ImagesSelectionDialog.h"
#include "ui/window/MailCaptures.h"
#include "ui/window/PDFCreatorDlg.h"
#include "ui/window/PrintLayoutDialog.h"
#include "ui/window/PrintProgressDlg.h"
#include "ui/window/ProgressDlg.h"
#include "ui/window/ReduceImagesDlg.h"
#include "ui/window/VarnelPreview.h"
#include "ui/window/VarnelThumbnails.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"
#include "capture/ClipboardText.h"
#include "capture/DataFolder.h"
#include "capture/SnapcrestLocaleManager.h"

#include "framework/MailSender.h"
#include "framework/ProgramInfo.h"
#include "framework/SystemInfo.h"

#include "platform/win32/display/Clipboard.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Shell.h"

#include "ui/controls/OptionValue.h"

#include <memory>

#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cwchar>
#include <thread>

namespace
{
// The context menu's ids of the commands that run without regard to where the menu came from.
constexpr int kMenuCopyText = 0;
constexpr int kMenuCopyImage = 1;
constexpr int kMenuPaste = 2;
constexpr int kMenuOpenWith = 3;
constexpr int kMenuEdit = 4;
constexpr int kMenuCaption = 5;
constexpr int kMenuSave = 6;
constexpr int kMenuPrint = 7;
constexpr int kMenuEmail = 8;
constexpr int kMenuCreatePdf = 9;
// These ids must all stay below kFirstAddinId, because RunContextCommand takes an id from there
// upwards as an add-in.
constexpr int kMenuDelete = 10;

wxString Tr(const wchar_t* text)
{
    return wxString(VarnelGetTranslation(text));
}

wxSnapcrestToolBar::OpenWithChooser& Chooser()
{
    // One chooser serves every toolbar window. As it is created on first use, SetOpenWithChooser
    // can be called before any window exists. Until then it is empty, and OpenWith has to test it
    // before the call.
    static wxSnapcrestToolBar::OpenWithChooser chooser;
    return chooser;
}

// The seven global hot keys are free while a command's dialog or box runs (another program
// may take one meanwhile) and registered again, silently, when the command ends, whichever
// way it ends. A box that comes up while a dialog runs (the mail program's report) leaves
// them to the outer bracket.
class HotKeyBracket
{
public:
    explicit HotKeyBracket(CCaptureToolApp& app) : m_app(app)
    {
        // Only the outermost bracket touches the keys. With a box inside a dialog the depth goes
        // 0, 1, 2 and back to 1, 0: the keys are released on the first step and registered again
        // on the last.
        if (s_depth++ == 0)
            m_app.UnregisterHotKeys();
    }
    ~HotKeyBracket()
    {
        if (--s_depth == 0)
            m_app.RegisterHotKeys(false);
    }
    // A copy would run the destructor a second time without having counted itself, and the depth
    // would no longer balance.
    HotKeyBracket(const HotKeyBracket&) = delete;
    HotKeyBracket& operator=(const HotKeyBracket&) = delete;

private:
    CCaptureToolApp& m_app;
    // Shared by all brackets and changed without a lock, so brackets belong on the window's thread
    // only.
    static inline int s_depth = 0;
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
        // The old value must be read before the new one is written, or the destructor would put
        // back the capture's own mode. With null options the guard does nothing at either end.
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
    // Loads on construction and releases once on destruction, even when loading gave no image. The
    // item must stay alive as long as the hold does.
    explicit ImageHold(CImageItem* item) : m_item(item), m_image(item ? item->LoadImage() : nullptr) {}
    ~ImageHold()
    {
        if (m_item)
            m_item->ReleaseImage();
    }
    ImageHold(const ImageHold&) = delete;
    ImageHold& operator=(const ImageHold&) = delete;
    // A missing image and an invalid one both come back as null, so callers need a single test.
    CxImage* Get() const { return m_image && m_image->IsValid() ? m_image : nullptr; }

private:
    CImageItem* m_item;
    CxImage* m_image;
};
} // namespace

// Gives false for an id that is not handled here, so that the caller can try it elsewhere, and
// true for a known one even if the command found nothing to do. XRCID values are known only at run
// time, which rules out a switch. Delete and save chosen from the preview's menu are refused here,
// because RunContextCommand first has to narrow them to the previewed capture.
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
    else if (id == XRCID("ID_BUTTON_EDIT"))
        EditChosen();
    else if (id == XRCID("ID_BUTTON_CONVERT_TO_TEXT"))
        CopyRecognisedText();
    else if (id == XRCID("ID_BUTTON_EDIT_TEXT"))
        OpenRecognisedText();
    else if (id == XRCID("ID_BUTTON_EXPAND_IMAGES"))
        ShowAllCaptures();
    else if (id == XRCID("ID_BUTTON_PRINT"))
        PrintChosen();
    else if (id == XRCID("ID_BUTTON_CREATEPDF"))
        CreatePdf();
    else if (id == XRCID("ID_BUTTON_EMAIL"))
        EmailChosen();
    else
        return false;
    return true;
}

void wxSnapcrestToolBar::CopyImage()
{
    CImageItem* item = m_collection.GetCurrentItem();
    if (!item)
        return;
    ImageHold image(item);
    if (image.Get())
        m_app.GetCaptureEngine().CopyToClipboard(*image.Get());
}

void wxSnapcrestToolBar::CutImage()
{
    if (!m_collection.GetCurrentItem())
        return;
    // The copy has to come first, since it reads the current item that the next call removes. Only
    // the current item is cut, whatever else is checked.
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
    HotKeyBracket bracket(m_app);
    // The selection can hold a capture although none is checked, and that counts as one. Three
    // checked captures ask about 3 items, no checked capture about 1.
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
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.empty())
        return;
    HotKeyBracket bracket(m_app);
    wxReduceImagesDlg reduce(this, nullptr, AppOptions());
    if (reduce.ShowModal() != wxID_OK)
        return;
    // Nothing of the collection may go while the dialog runs, but a capture handed over by a
    // second start can push the oldest one out: save only what is still there.
    ImageItemList items;
    for (CImageItem* item : chosen)
        if (m_collection.IndexOf(item) >= 0)
            items.push_back(item);
    CString path;
    // A single capture is saved under its own capture mode, several go through SaveItem together.
    // If all of them left the collection while the dialog was open, neither branch runs.
    if (items.size() == 1)
    {
        // Declared before the image hold, so the image is released first and the run-time mode is
        // put back last, also when the image is not valid and nothing is saved.
        CaptureModeScope mode(m_app.GetOptions(), items.front()->GetCaptureMode());
        ImageHold image(items.front());
        if (image.Get())
            m_app.GetCaptureEngine().SaveCapture(*image.Get(), path);
    }
    else if (items.size() > 1)
    {
        wxBusyCursor busy;
        m_app.GetCaptureEngine().SaveItem(items, path);
    }
}

void wxSnapcrestToolBar::EditCaption()
{
    CImageItem* item = m_collection.GetCurrentItem();
    if (!item)
        return;
    HotKeyBracket bracket(m_app);
    wxCaptionDlg dialog(this, wxString(item->GetDescription().GetString()));
    // The item may have been removed while the dialog was open, so it is looked up before the
    // pointer is used again.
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
    // The handle belongs to the clipboard and is valid only while the clipboard is open. It is
    // therefore read before CloseClipboard and not freed here.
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
    // The bitmap is decoded straight from the locked memory, with the block's size passed along.
    // It is unlocked only if the lock succeeded, and a block that cannot be locked or decoded
    // gives null and leaves the collection as it was.
    const size_t size = GlobalSize(dib);
    const void* bytes = GlobalLock(dib);
    CxImage image;
    const bool read = bytes && image.CreateFromDIB(bytes, size);
    if (bytes)
        GlobalUnlock(dib);
    if (!read || !image.IsValid())
        return nullptr;
    // The image is a local that goes away on return, so the collection must not keep this pointer.
    return collection.AddImage(&image, L"");
}

void wxSnapcrestToolBar::CopyRecognisedText()
{
    // Any result but 1 leaves the clipboard as it is. On success the text is taken from the
    // current item's GetCaption, which is not the description that EditCaption changes.
    if (m_app.GetCaptureEngine().ExtractText(nullptr) != 1)
        return;
    if (CImageItem* item = m_collection.GetCurrentItem())
        PutTextOnClipboard(item->GetCaption());
}

void wxSnapcrestToolBar::OpenRecognisedText()
{
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.empty())
        return;
    auto tell = [this](const wchar_t* text)
    { MessageBoxW(GetHandle(), Tr(text).wc_str(), snap::ProductDisplayName().wc_str(), MB_ICONINFORMATION); };
    // One chosen capture and state 1 of the warning both end in the single call at the bottom,
    // which works on the current item. State 0 is handled completely inside the branch, with its
    // own message and refresh.
    bool single = chosen.size() == 1;
    if (!single)
    {
        wxEditWarningDlg warning(this, int(chosen.size()), AppOptions());
        if (warning.ShowModal() != wxID_OK)
            return;
        if (warning.GetEditState() == 1)
            single = true;
        else if (warning.GetEditState() == 0)
        {
            bool any = false;
            // The call stands to the left of the "or" on purpose. With the operands swapped, the
            // loop would stop opening texts after the first success. The message appears only when
            // no capture gave any text.
            for (CImageItem* item : chosen)
                if (m_collection.IndexOf(item) >= 0)
                    any = m_app.GetCaptureEngine().OpenTextInEditor(item) == 1 || any;
            if (!any)
                return tell(L"Unable to extract text from any of all images.");
            UpdateButtons();
            SetToolTips();
            return;
        }
        else
            return;
    }
    if (m_app.GetCaptureEngine().OpenTextInEditor(m_collection.GetCurrentItem()) != 1)
        return tell(L"Unable to extract text from this image.");
    UpdateButtons();
    SetToolTips();
}

void wxSnapcrestToolBar::ShowAllCaptures()
{
    HotKeyBracket bracket(m_app);
    auto dialog = std::make_unique<wxImagesSelectionDialog>(this, m_collection, HelpController(), -1);
    if (dialog->ShowModal() == wxID_OK)
        UpdateButtons();
}

void wxSnapcrestToolBar::ShowOptions()
{
    const wchar_t* buttons = L"//ToolOptions/ProgramOptions/ToolbarButtons";
    // The look is compared before and after the dialog, with 1 assumed when the option is missing.
    // ApplyButtonsLook thus runs only on a real change: going from 1 to 0 calls it with true, from
    // 0 to 1 with false.
    const int before = snap::ReadOptionInt(AppOptions(), buttons, 1);
    const int result = m_app.ShowOptionsDialog();
    SetToolTips();
    const int after = snap::ReadOptionInt(AppOptions(), buttons, 1);
    if (after != before)
        ApplyButtonsLook(after == 0);
    // The tooltips and the look are brought up to date even after a cancel. Only the button states
    // and the window size are left alone then.
    if (result != wxID_CANCEL)
    {
        UpdateButtons();
        SetClientSize(GetBestSize());
    }
}

void wxSnapcrestToolBar::SetOpenWithChooser(OpenWithChooser chooser)
{
    Chooser() = std::move(chooser);
}

void wxSnapcrestToolBar::OpenWith()
{
    CImageItem* item = m_collection.GetCurrentItem();
    if (!item)
        return;
    const CString path = MakeTempJpgPath();
    if (path.IsEmpty())
        return;
    // The image is written in full before the chooser sees the path. No watcher is started here,
    // unlike in EditItems, so this command does not bring later changes to the file back into the
    // collection.
    ImageHold image(item);
    if (!image.Get() || !m_app.GetCaptureEngine().WriteImageFile(*image.Get(), path, FALSE))
        return;
    // The path goes to the chooser as one argument: no command text is built from it.
    if (Chooser())
        Chooser()(this, wxString(path.GetString()));
}

// The caller owns the menu and must delete it. Null means there is no current capture and so
// nothing to show. BuildAddinsMenu comes last because it refills the id map that RunAddin reads
// when an add-in of this menu is picked.
wxMenu* wxSnapcrestToolBar::BuildContextMenu()
{
    if (!m_collection.GetCurrentItem())
        return nullptr;
    auto* menu = new wxMenu;
    if (IsModiInstalled())
        menu->Append(kMenuCopyText, Tr(L"&Copy text to clipboard"), wxEmptyString);
    menu->Append(kMenuCopyImage, Tr(L"&Copy image to clipboard"), wxEmptyString);
    menu->Append(kMenuPaste, Tr(L"&Paste from clipboard"), wxEmptyString);
    menu->AppendSeparator();
    menu->Append(kMenuOpenWith, Tr(L"&Open with..."), wxEmptyString);
    menu->Append(kMenuEdit, Tr(L"&Edit"), wxEmptyString);
    menu->Append(kMenuCaption, Tr(L"&Edit Caption"), wxEmptyString);
    menu->Append(kMenuSave, Tr(L"&Save"), wxEmptyString);
    menu->Append(kMenuDelete, Tr(L"&Delete"), wxEmptyString);
    menu->AppendSeparator();
    menu->Append(kMenuPrint, Tr(L"&Print"), wxEmptyString);
    menu->Append(kMenuEmail, Tr(L"&E-mail"), wxEmptyString);
    menu->Append(kMenuCreatePdf, Tr(L"&Create PDF"), wxEmptyString);
    BuildAddinsMenu(menu);
    return menu;
}

void wxSnapcrestToolBar::OnContextMenu(wxCommandEvent& event)
{
    // The flag has to hold until RunContextCommand has returned, because that decides by it
    // whether a command works on the previewed capture or on the selection. It is cleared at the
    // end even when no menu was shown.
    m_menuFromPreview = event.GetInt() == 0;
    std::unique_ptr<wxMenu> menu(BuildContextMenu());
    if (menu)
    {
        wxPoint position = ScreenToClient(wxGetMousePosition());
        // The point (-1, -1) is the value of wxDefaultPosition, so it cannot be passed on as a
        // real place. The middle of the window is used instead: (200, 150) for a client area of
        // 400 by 300.
        if (position == wxPoint(-1, -1))
            position = wxPoint(GetClientSize().x / 2, GetClientSize().y / 2);
        // The choice comes back as a return value instead of a menu event, so the menu can be
        // deleted here as soon as the command is done. A menu closed without a choice gives
        // wxID_NONE.
        const int id = GetPopupMenuSelectionFromUser(*menu, position);
        if (id != wxID_NONE)
            RunContextCommand(id);
    }
    m_menuFromPreview = false;
}

// Commands that work on the current capture, and add-ins, run at once and return. The others work
// on the selection, so they are kept in command: from the film strip they simply run, from the
// preview they run with the selection narrowed for the time being.
void wxSnapcrestToolBar::RunContextCommand(int id)
{
    // The output commands of the context menu, as their buttons run them.
    auto runButton = [this](const char* name)
    {
        wxWindow* button = Find(name);
        // The made-up click takes the same way as a real one, so whatever is bound to the button
        // runs. If the button cannot be found, the toolbar stands in as the sender. ProcessEvent
        // returns only after the handler has, which the restoring of the states below depends on.
        wxCommandEvent click(wxEVT_BUTTON, XRCID(name));
        click.SetEventObject(button ? button : this);
        GetEventHandler()->ProcessEvent(click);
    };
    std::function<void()> command;
    switch (id)
    {
    case kMenuCopyText:
        return CopyRecognisedText();
    case kMenuCopyImage:
        return CopyImage();
    case kMenuPaste:
        return Paste();
    case kMenuOpenWith:
        return OpenWith();
    case kMenuCaption:
        return EditCaption();
    case kMenuEdit:
        command = [this] { EditChosen(); };
        break;
    case kMenuSave:
        command = [this] { SaveChosen(); };
        break;
    case kMenuPrint:
        command = [runButton] { runButton("ID_BUTTON_PRINT"); };
        break;
    case kMenuEmail:
        command = [runButton] { runButton("ID_BUTTON_EMAIL"); };
        break;
    case kMenuCreatePdf:
        command = [runButton] { runButton("ID_BUTTON_CREATEPDF"); };
        break;
    case kMenuDelete:
        // From the preview, delete leaves command empty. The separate branch below must deal with
        // it before command would be called.
        if (!m_menuFromPreview)
            return DeleteChosen();
        break;
    default:
        if (id >= kFirstAddinId)
            RunAddin(id);
        return;
    }
    if (!m_menuFromPreview)
    {
        command();
        return;
    }
    // From the preview the command is for the previewed capture alone: it is the one checked
    // item meanwhile, and every item gets its own state back afterwards, by item, whatever
    // the command removed.
    CImageItem* current = m_collection.GetCurrentItem();
    // The states are kept by item and not by position, because a removal shifts the positions.
    // With states 1, 0, 1 for A, B, C and B in the preview, the command sees 0, 1, 0. Afterwards A
    // and C are 1 again, and B is set back to 0 only if it is still in the collection.
    std::vector<std::pair<CImageItem*, LONG>> saved;
    for (CImageItem* item : m_collection.GetItems())
        saved.emplace_back(item, item->GetState());
    if (id == kMenuDelete)
    {
        HotKeyBracket bracket(m_app);
        // This removes the current capture itself, so the checked ones stay, and its text names
        // one item where DeleteChosen gives a count.
        if (MessageBoxW(nullptr, Tr(L"Are you sure you want to delete the selected item?").wc_str(),
                        snap::ProductDisplayName().wc_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
            m_collection.RemoveCurrent(true);
    }
    else
    {
        for (const auto& [item, state] : saved)
            m_collection.SetItemState(item, item == current ? 1 : 0);
        command();
    }
    for (const auto& [item, state] : saved)
        if (m_collection.IndexOf(item) >= 0)
            m_collection.SetItemState(item, state);
    UpdateButtons();
}

void wxSnapcrestToolBar::PrintChosen()
{
    // The selection is taken before the two dialogs and used after them without the check that
    // SaveChosen makes. The chosen captures must therefore stay in the collection until printing
    // is over.
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.empty())
        return;
    HotKeyBracket bracket(m_app);
    HandOverHold handOvers(*this);
    wxPrintLayoutDialog layout(this, HelpController());
    if (layout.ShowModal() != wxID_OK || !layout.GetPageLayout())
        return;
    // PD_RETURNDC makes the print dialog create a device context that the caller has to delete.
    // The copy count and collation are left to the printer's DEVMODE.
    constexpr DWORD flags =
        PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE | PD_HIDEPRINTTOFILE;
    CCustomPrintDialog print(false, layout.GetLayoutPages(), CWnd::FromHandle(GetHandle()), flags);
    const INT_PTR answer = print.DoModal();
    // The dialog's own DC is not the one printed on.
    if (print.m_pd.hDC)
        DeleteDC(print.m_pd.hDC);
    // Cleared on both answers, so that nothing called with the dialog afterwards can pick up the
    // deleted context.
    print.m_pd.hDC = nullptr;
    // The page layout belongs to the first dialog, which is why that dialog object has to live on
    // until the captures are printed.
    if (answer == IDOK)
        PrintLaidOutCaptures(this, print, *layout.GetPageLayout(), chosen);
}

void wxSnapcrestToolBar::CreatePdf()
{
    ImageItemList chosen;
    m_collection.GetSelectedItems(chosen);
    if (chosen.empty())
        return;
    HotKeyBracket bracket(m_app);
    HandOverHold handOvers(*this);
    wxPDFCreatorDlg dialog(this, m_app.GetOptions(), HelpController(), m_app.GetLanguageManager());
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::wstring fileName = dialog.GetFileName();
    const bool open = dialog.IsOpenCreatedPDF();
    // The reduce dialog sets its preset on a copy: the panel's pages stay as the panel made
    // them, and the pages written live until the worker is done with them.
    LayoutPages pages = dialog.GetLayoutPages();
    wxReduceImagesDlg reduce(this, &pages, AppOptions());
    if (reduce.ShowModal() != wxID_OK)
        return;
    // The inner block destroys the progress window before the document is opened. It works on a
    // pointer to pages, which is declared further out and so outlives it.
    int result = wxID_CANCEL;
    {
        wxProgressDlg progress(this, fileName, &pages);
        result = progress.ShowModal();
    }
    if (result != wxID_OK || !open || !FileExists(fileName.c_str()))
        return;
    // The thread outlives this method, so it gets a heap copy of its own. The extra place is for
    // the closing zero: a.pdf has 5 characters and 6 are copied.
    auto* name = new wchar_t[fileName.size() + 1];
    std::wmemcpy(name, fileName.c_str(), fileName.size() + 1);
    try
    {
        // Opening a document can take a while, so it runs on a detached thread and the window does
        // not wait. The thread frees the name. If it could not be created, nobody else would,
        // hence the delete in the handler.
        std::thread(OpenDocumentThreadProc, name).detach();
    }
    catch (...)
    {
        delete[] name;
    }
}

void wxSnapcrestToolBar::EmailChosen()
{
    // The whole collection is tested, not the selection, because the images to send are the ones
    // the e-mail dialog returns.
    if (m_collection.GetItems().empty())
        return;
    HotKeyBracket bracket(m_app);
    HandOverHold handOvers(*this);
    wxEmailDlg dialog(this, m_app.GetOptions(), m_app.GetHelpController());
    if (dialog.ShowModal() != wxID_OK)
        return;
    // As for the PDF, the reduce dialog sets its preset on the job's own copy of the pages.
    MailJob job;
    job.pages = dialog.GetLayoutPages();
    wxReduceImagesDlg reduce(this, &job.pages, AppOptions());
    if (reduce.ShowModal() != wxID_OK)
        return;
    job.action = dialog.GetAction();
    job.owner = GetHandle();
    job.options = AppOptions();
    // The images are gathered only after both dialogs have closed, and each one is checked against
    // the collection before it goes into the job.
    for (CImageItem* item : dialog.GetImages())
        if (m_collection.IndexOf(item) >= 0)
            job.images.push_back(item);
    if (!m_mailReportInstalled && job.owner)
    {
        // The window procedure may be replaced only once. A second time, the previous procedure
        // read back would be MailReportProc itself, and every message passed on would call it
        // again without end.
        m_previousProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(job.owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MailReportProc)));
        m_mailReportInstalled = true;
    }
    // Closing the handle does not end the thread. Sending goes on after this method returns and
    // the bracket has given the hot keys back. The outcome arrives later as a message to the
    // window, which MailReportProc picks up.
    if (const HANDLE thread = MailCaptures(job))
        CloseHandle(thread);
}

// Takes the place of the window's own procedure. It answers the mail thread's report with 0 and
// passes everything else to the procedure it replaced, without which the toolbar would lose its
// normal handling. If no toolbar belongs to the window, the system default answers.
LRESULT wxSnapcrestToolBar::MailReportProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* toolbar = dynamic_cast<wxSnapcrestToolBar*>(snap::GetWxWindow(window));
    if (toolbar && message == GetSendingCompletedMessage())
    {
        toolbar->OnSendingCompleted(wParam);
        return 0;
    }
    if (toolbar && toolbar->m_previousProc)
        return CallWindowProcW(toolbar->m_previousProc, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void wxSnapcrestToolBar::OnSendingCompleted(WPARAM sent)
{
    if (sent)
        return;
    // Without a mail program the mail thread has said so in its own box.
    const HMODULE library = LoadLibraryA("MAPI32.DLL");
    // The library is loaded only to see whether it is there, and is let go at once.
    if (!library)
        return;
    FreeLibrary(library);
    CString folder = GetCaptureDataFolder();
    folder.TrimRight(L'/');
    // The text is put together now and copied into the queued call, which runs after this method's
    // locals are gone.
    const std::wstring text =
        std::wstring(VarnelGetTranslation(L"The e-mail program could not be started, or no e-mail program is "
                                          L"set up. The files made for the message are in this folder, to "
                                          L"attach to a new message by hand:")) +
        L"\n" + folder.GetString();
    // The mail thread waits for this answer: the box comes after it.
    CallAfter(
        [this, text]
        {
            // The bracket belongs inside the queued call. Placed outside, it would end before the
            // box came up.
            HotKeyBracket bracket(m_app);
            MessageBoxW(GetHandle(), text.c_str(), snap::ProductDisplayName().wc_str(),
                        MB_OK | MB_ICONEXCLAMATION);
        });
}

unsigned wxSnapcrestToolBar::OpenDocumentThreadProc(wchar_t* name)
{
    // The thread owns the buffer from here on. It is copied and freed first, so that no later
    // return can leak it, and a null name is treated as an empty one.
    const std::wstring file(name ? name : L"");
    delete[] name;
    if (file.empty())
        return 0;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The DDE flag makes the call wait for the conversation to finish, which is needed because
    // this thread ends right afterwards and has no message loop. The first flag asks for a process
    // handle, which then has to be closed here. It can be null when a running program opened the
    // file.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | 0x200; // 0x200: environment substitution
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = 1; // SW_SHOWNORMAL
    const BOOL opened = ShellExecuteExW(&info);
    if (opened && info.hProcess)
        CloseHandle(info.hProcess);
    return opened ? 1 : 0;
}
