#include "ui/controls/OptionsDlg.h"

#include "ui/controls/ColorCapturePanel.h"
#include "ui/controls/DinamicComboBox.h"
#include "ui/controls/ImageCapturePanel.h"
#include "ui/controls/ImageEditorPanel.h"
#include "ui/controls/KeyboardShortcutsPanel.h"
#include "ui/controls/OptionBinding.h"
#include "ui/controls/PanelLayout.h"
#include "ui/controls/UiPictures.h"

#include "capture/CaptureToolApp.h"
#include "capture/SnapcrestLocaleManager.h"
#include "capture/VarnelLocaleManager.h"

#include "framework/BaseHotKeyCtrl.h"
#include "framework/ProgramOptions.h"

#include "platform/win32/display/DialogBox.h"

#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/uilocale.h>
#include <wx/xml/xml.h>

namespace
{
constexpr const wchar_t* kButtonsPath = L"//ToolOptions/ProgramOptions/ToolbarButtons";
constexpr const wchar_t* kStartupPath = L"//ToolOptions/ProgramOptions/AddProgrammToStartup";
constexpr const wchar_t* kSoundPath = L"//ToolOptions/ProgramOptions/PlaySound";
constexpr const wchar_t* kCursorPath = L"//ToolOptions/ProgramOptions/Cursor";
constexpr const wchar_t* kReducePath = L"//ToolOptions/HidedSection/ReduceImageSizeDlg";
constexpr const wchar_t* kEditWarningPath = L"//ToolOptions/HidedSection/ShowEditWarningDlg";

// Around a tab's label: Windows' tab takes 20 pixels; GTK's default theme draws 12 pixels of
// padding on each side, the tab's border and the spacing between tabs.
constexpr int kTabPadding = 48;

// The dialog's layout and those its pages load into themselves.
constexpr const wchar_t* kLayouts[] = {
    L"OptionsDlg.xrc",
    L"OptionsImageCapturePanel.xrc",
    L"OptionsImageCaptureChildPanel.xrc",
    L"OptionsImageEditorPanel.xrc",
    L"OptionsKeyboardShortcutsPanel.xrc",
    L"OptionsColorCapturePanel.xrc",
};

_variant_t IntVariant(int value)
{
    _variant_t variant;
    variant.vt = VT_INT;
    variant.intVal = value;
    return variant;
}

// The first layout file that is missing or is no XML document; empty when all can be read.
std::wstring FirstUnreadableLayout()
{
    for (const wchar_t* name : kLayouts)
    {
        const wxString path(snap::UiFilePath(name));
        wxLogNull quiet;
        wxXmlDocument document;
        if (!wxFileExists(path) || !document.Load(path) || !document.GetRoot())
            return path.ToStdWstring();
    }
    return std::wstring();
}
} // namespace

wxOptionsDlg::wxOptionsDlg(wxWindow* parent, CCaptureToolApp& app)
    : wxOptionsDLGBase(&app), m_app(app), options(snap::BoundOptions())
{
    m_missingLayout = FirstUnreadableLayout();
    if (!m_missingLayout.empty())
        return;
    const wxString layout(snap::UiFilePath(L"OptionsDlg.xrc"));
    {
        // Every start makes the dialog, few show it: the image-capture, colour-capture and
        // image-editor pages wait for the first showing.
        const snap::PageFillDelay delay;
        // The keyboard page's fields load the program's own keys, which it holds now.
        const CBaseHotKeyCtrl::QuietRefusals quiet;
        if (!wxXmlResource::Get()->Load(layout) ||
            !wxXmlResource::Get()->LoadDialog(this, parent, wxT("ID_OPTIONS_DLG")))
        {
            m_missingLayout = layout.ToStdWstring();
            return;
        }
    }
    Bind(wxEVT_SHOW, &wxOptionsDlg::OnShow, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &wxOptionsDlg::OnPageChanged, this, XRCID("ID_OPTIONS_NOTEBOOK"));
    Bind(wxEVT_HELP, &wxOptionsDlg::OnHelp, this);
    Bind(wxEVT_CHAR_HOOK, &wxOptionsDlg::OnCharHook, this);
    InitProgramOptions();
    FindKeyboardShortcutsPage();
    Layout();
}

wxOptionsDlg::~wxOptionsDlg()
{
    // The pages leave the notebook before they go, so it keeps no pointer to them.
    auto* notebook = dynamic_cast<wxNotebook*>(FindWindow(XRCID("ID_OPTIONS_NOTEBOOK")));
    auto drop = [notebook](wxWindow* page)
    {
        if (!page)
            return;
        if (notebook)
        {
            const int index = notebook->FindPage(page);
            if (index != wxNOT_FOUND)
                notebook->RemovePage(size_t(index));
        }
        delete page;
    };
    drop(imageCapturePage);
    imageCapturePage = nullptr;
    drop(colorCapturePage);
    colorCapturePage = nullptr;
    drop(imageEditorPage);
    imageEditorPage = nullptr;
    drop(keyboardShortcutsPage);
    keyboardShortcutsPage = nullptr;
}

void wxOptionsDlg::InitProgramOptions()
{
    languageCombo = dynamic_cast<wxDinamicComboBox*>(FindWindow(XRCID("ID_LANG_COMBO")));
    saveToCombo = dynamic_cast<wxDinamicComboBox*>(FindWindow(XRCID("ID_SAVETO_COMBO")));
    for (wxDinamicComboBox* combo : {languageCombo, saveToCombo})
        if (combo)
            snap::Guarded([combo] { combo->LoadItems(true); });
    LoadChecks(true);
    Layout();
    // The sizer's own fit: the best size of this dialog is its current size.
    if (GetSizer())
        GetSizer()->Fit(this);
}

void wxOptionsDlg::LoadChecks(bool editWarning)
{
    if (!options)
        return;
    snap::Guarded(
        [&]
        {
            auto* large = dynamic_cast<wxRadioButton*>(FindWindow(XRCID("ID_LARGE_BTNS_RADIOBTN")));
            auto* small = dynamic_cast<wxRadioButton*>(FindWindow(XRCID("ID_SMALL_BNTS_RADIOBTN")));
            const std::wstring buttons = snap::ReadValueText(options, kButtonsPath);
            if (large && small && (buttons == L"0" || buttons == L"1"))
            {
                large->SetValue(buttons == L"0");
                small->SetValue(buttons == L"1");
            }
        });
    const std::pair<const char*, const wchar_t*> plain[] = {{"ID_STARTUP_GROUP_CHECK", kStartupPath},
                                                            {"ID_PLAY_SOUND_CHECK", kSoundPath},
                                                            {"ID_HIDE_CURSOR_CHECK", kCursorPath}};
    for (const auto& [id, path] : plain)
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(id))))
            snap::Guarded([&] { box->SetValue(static_cast<bool>(options->GetAttribute(path, L"Value"))); });
    std::vector<std::pair<const char*, const wchar_t*>> inverted = {
        {"ID_PDF_REDUCEIMAGE_CHECK", kReducePath}};
    if (editWarning)
        inverted.emplace_back("ID_EDIT_PROMPT_CHECK", kEditWarningPath);
    for (const auto& [id, path] : inverted)
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(id))))
            snap::Guarded([&] { box->SetValue(!static_cast<bool>(options->GetAttribute(path, L"Value"))); });
}

void wxOptionsDlg::LoadProgramOptions(bool)
{
    // After a restore and on Cancel alike each combo reads its stored value through its own
    // load: a language or an action is matched by its value, never read as a list position.
    for (wxDinamicComboBox* combo : {languageCombo, saveToCombo})
        if (combo)
            snap::Guarded([combo] { combo->LoadValue(); });
    LoadChecks(false);
}

void wxOptionsDlg::SaveProgramOptions()
{
    for (wxDinamicComboBox* combo : {languageCombo, saveToCombo})
        if (combo)
            snap::Guarded([combo] { combo->SaveValue(); });
    if (!options)
        return;
    auto checked = [this](const char* id)
    {
        auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(id)));
        return box && box->GetValue();
    };
    auto write = [this](const wchar_t* path, int value)
    { snap::Guarded([&] { options->SetAttribute(path, L"Value", IntVariant(value)); }); };
    auto* large = dynamic_cast<wxRadioButton*>(FindWindow(XRCID("ID_LARGE_BTNS_RADIOBTN")));
    write(kButtonsPath, large && large->GetValue() ? 0 : 1);
    write(kStartupPath, checked("ID_STARTUP_GROUP_CHECK") ? 1 : 0);
    write(kSoundPath, checked("ID_PLAY_SOUND_CHECK") ? 1 : 0);
    write(kCursorPath, checked("ID_HIDE_CURSOR_CHECK") ? 1 : 0);
    write(kReducePath, checked("ID_PDF_REDUCEIMAGE_CHECK") ? 0 : 1);
    write(kEditWarningPath, checked("ID_EDIT_PROMPT_CHECK") ? 0 : 1);
}

bool wxOptionsDlg::SaveAllControls()
{
    SaveProgramOptions();
    if (imageCapturePage)
        snap::Guarded([this] { imageCapturePage->Save(); });
    if (colorCapturePage)
        snap::Guarded([this] { colorCapturePage->Save(); });
    if (imageEditorPage)
        snap::Guarded([this] { imageEditorPage->Save(); });
    if (keyboardShortcutsPage)
        snap::Guarded([this] { keyboardShortcutsPage->Save(); });
    if (options)
        snap::Guarded([this] { options->Save(); });
    return true;
}

void wxOptionsDlg::LoadPages(bool reload)
{
    LoadProgramOptions(reload);
    if (imageCapturePage)
        snap::Guarded([&] { imageCapturePage->Load(reload); });
    if (colorCapturePage)
        snap::Guarded([&] { colorCapturePage->Load(reload); });
    if (imageEditorPage)
        snap::Guarded([&] { imageEditorPage->Load(reload); });
    if (keyboardShortcutsPage)
        snap::Guarded([&] { keyboardShortcutsPage->Load(); });
    Layout();
    Refresh(true);
}

void wxOptionsDlg::RefreshPages()
{
    // GTK ends a modal dialog that is hidden, and the base ends it itself right after this.
    if (!IsModal())
        Hide();
    LoadPages(reloaded);
    if (keyboardShortcutsPage)
        snap::Guarded([this] { keyboardShortcutsPage->UnregisterHotKeys(); });
}

void wxOptionsDlg::LoadAllControls()
{
    m_app.ReloadImageEditors();
    if (options)
        snap::Guarded([this] { options->Save(); });
    reloaded = true;
    LoadPages(true);
}

bool wxOptionsDlg::ApplyLanguage()
{
    if (!languageCombo)
        return false;
    const ComboItemRecord chosen = languageCombo->GetItemRecord();
    CVarnelLocaleManager* manager = GetGlobalLocaleManager();
    const int language = manager ? manager->GetLanguageId(wxString(chosen.Name)) : wxLANGUAGE_UNKNOWN;
    CVarnelLocale* locale = language == wxLANGUAGE_UNKNOWN ? nullptr : manager->GetLocale(language);
    // English is the program's own text and needs no locale of the system.
    const wxLanguageInfo* info =
        language == wxLANGUAGE_UNKNOWN ? nullptr : wxUILocale::GetLanguageInfo(language);
    const bool english = info && info->CanonicalName.StartsWith(wxT("en"));
    if (locale && (english || wxLocale::IsAvailable(language)))
        return true;
    // Undone silently: the entry that shows the language kept by the base comes back.
    const int kept = languageCombo->FindString(wxString(GetInitialLanguage()), true);
    if (kept != wxNOT_FOUND)
        languageCombo->SetSelection(kept);
    return false;
}

static void InvalidateBestSizes(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
        if (!child->IsTopLevel())
            InvalidateBestSizes(child);
    window->InvalidateBestSize();
}

void wxOptionsDlg::FitToPages()
{
    // GTK knows the height of the tabs only once they are laid out, so the notebooks' sizes
    // from their pages are right only now; the dialog only ever grows.
    if (!GetSizer())
        return;
    InvalidateBestSizes(this);
    wxSize size = GetSize();
    size.IncTo(GetSizer()->ComputeFittingWindowSize(this));
    size.IncTo(wxSize(GetNotebookWidth(), 0));
    if (size != GetSize())
    {
        SetMinSize(size);
        SetSize(size);
    }
    Layout();
}

bool wxOptionsDlg::Show(bool show)
{
    if (show)
    {
        FillPages();
        FitToPages();
    }
    return wxOptionsDLGBase::Show(show);
}

void wxOptionsDlg::FillPages()
{
    if (m_pagesFilled || !m_missingLayout.empty())
        return;
    m_pagesFilled = true;
    auto* notebook = dynamic_cast<wxNotebook*>(FindWindow(XRCID("ID_OPTIONS_NOTEBOOK")));
    if (notebook)
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            if (auto* page = dynamic_cast<snap::DelayedPage*>(notebook->GetPage(i)))
                snap::Guarded([page] { page->FillPage(); });
    // As the constructor fits the dialog, now with every page's controls.
    InvalidateBestSizes(this);
    Layout();
    if (GetSizer())
        GetSizer()->Fit(this);
    Layout();
    // A notebook in a page gives the focus to its first page as it takes it, and a control
    // of a tab not shown would get the keys: the focus goes back to the tab shown.
    if (notebook && notebook->GetCurrentPage())
        notebook->GetCurrentPage()->SetFocus();
}

void wxOptionsDlg::OnShow(wxShowEvent& event)
{
    event.Skip();
    if (!event.IsShown())
        return;
    // Centred once grown to its pages; the window manager placed it as it mapped the window.
    CallAfter(
        [this]
        {
            FitToPages();
            snap::CentreOnOwner(*this);
        });
    reloaded = false;
    if (keyboardShortcutsPage)
        snap::Guarded([this] { keyboardShortcutsPage->Load(); });
    if (imageEditorPage)
        snap::Guarded([this] { imageEditorPage->Load(false); });
    if (!options)
        return;
    for (const auto& [id, path] :
         {std::pair<const char*, const wchar_t*>{"ID_PDF_REDUCEIMAGE_CHECK", kReducePath},
          std::pair<const char*, const wchar_t*>{"ID_EDIT_PROMPT_CHECK", kEditWarningPath}})
        if (auto* box = dynamic_cast<wxCheckBox*>(FindWindow(XRCID(id))))
            snap::Guarded([&] { box->SetValue(!static_cast<bool>(options->GetAttribute(path, L"Value"))); });
}

void wxOptionsDlg::FindImageCapturePage()
{
    if (!imageCapturePage)
        snap::Guarded(
            [this]
            {
                imageCapturePage =
                    dynamic_cast<wxImageCapturePanel*>(FindWindow(XRCID("ID_IMAGE_CAPTURE_CONTROL")));
                if (imageCapturePage)
                    imageCapturePage->FillPage();
            });
}

void wxOptionsDlg::FindColorCapturePage()
{
    if (!colorCapturePage)
        snap::Guarded(
            [this]
            {
                colorCapturePage =
                    dynamic_cast<wxColorCapturePanel*>(FindWindow(XRCID("ID_COLOR_CAPTURE_CONTROL")));
                if (colorCapturePage)
                    colorCapturePage->FillPage();
            });
}

void wxOptionsDlg::FindImageEditorPage()
{
    if (!imageEditorPage)
        snap::Guarded(
            [this]
            {
                imageEditorPage =
                    dynamic_cast<wxImageEditorPanel*>(FindWindow(XRCID("ID_IMAGE_EDITOR_CONTROL")));
                if (imageEditorPage)
                    imageEditorPage->FillPage();
            });
}

void wxOptionsDlg::FindKeyboardShortcutsPage()
{
    if (!keyboardShortcutsPage)
        snap::Guarded(
            [this]
            {
                keyboardShortcutsPage = dynamic_cast<wxKeyboardShortcutsPanel*>(
                    FindWindow(XRCID("ID_KEYBOARD_SHORTCUTS_CONTROL")));
            });
}

void wxOptionsDlg::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    switch (event.GetSelection())
    {
    case 1:
        FindImageCapturePage();
        break;
    case 2:
        FindColorCapturePage();
        break;
    case 3:
        FindImageEditorPage();
        break;
    case 4:
        FindKeyboardShortcutsPage();
        break;
    default:
        break;
    }
    Layout();
    CallAfter([this] { FitToPages(); });
}

int wxOptionsDlg::GetHelpContext() const
{
    auto* notebook = dynamic_cast<wxNotebook*>(FindWindow(XRCID("ID_OPTIONS_NOTEBOOK")));
    const int page = notebook ? notebook->GetSelection() : -1;
    return kHelpContext + (page >= 0 && page <= 4 ? page : 0);
}

void wxOptionsDlg::ShowHelp()
{
    if (CHelpController* help = m_app.GetHelpController())
        help->DisplaySection(GetHelpContext());
}

void wxOptionsDlg::OnHelp(wxHelpEvent&)
{
    ShowHelp();
}

void wxOptionsDlg::OnCharHook(wxKeyEvent& event)
{
    // GTK raises no help event for F1: the key itself asks for it.
    if (event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE)
    {
        ShowHelp();
        return;
    }
    event.Skip();
}

int wxOptionsDlg::GetNotebookWidth() const
{
    auto* notebook = dynamic_cast<wxNotebook*>(FindWindow(XRCID("ID_OPTIONS_NOTEBOOK")));
    if (!notebook)
        return 0;
    wxClientDC dc(const_cast<wxOptionsDlg*>(this));
    dc.SetFont(GetFont());
    int width = 0;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
    {
        width += dc.GetTextExtent(notebook->GetPageText(i)).x + kTabPadding;
        const int image = notebook->GetPageImage(i);
        if (image >= 0 && notebook->GetImageList())
        {
            int imageWidth = 0, imageHeight = 0;
            notebook->GetImageList()->GetSize(image, imageWidth, imageHeight);
            width += imageWidth + 5;
        }
    }
    return width;
}

wxSize wxOptionsDlg::DoGetBestSize() const
{
    wxSize size = GetSize();
    const int tabs = GetNotebookWidth();
    if (tabs > size.x)
        size.x = tabs;
    return size;
}
