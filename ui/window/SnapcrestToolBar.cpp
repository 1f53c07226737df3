/*
 * Runs the main toolbar window: capture buttons on top, and below them the preview, film strip and
 * output buttons for the collection. The constructor loads the layout, binds the events and then
 * applies the stored expand state and button look; without a layout it stops at an empty dialog,
 * so the methods test each control they look up. Captures go through RunCapture to the
 * application, and UpdateButtons then brings the controls in line with the collection. Both looks
 * and both expand states end in FitToLayout, which takes its size from DoGetBestSize. Closing
 * saves the state and hides the window.
 */
#include "ui/window/SnapcrestToolBar.h"

#include "ui/window/FileWatchRecord.h"
#include "ui/window/HelpTopic.h"
#include "ui/window/VarnelDropTarget.h"
#include "ui/window/VarnelPreview.h"
#include "ui/window/VarnelThumbnails.h"

#include "ui/controls/BitmapDropDownControl.h"
#include "ui/controls/IconicButton.h"
#include "ui/controls/OptionValue.h"
#include "ui/controls/PanelToolBar.h"
#include "ui/controls/ToolTipCtrl.h"
#include "ui/controls/UiPictures.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"
#include "capture/CxImageEx.h"
#include "capture/ScreenRuler.h"
#include "capture/SnapcrestLocaleManager.h"

#include "framework/HotKeyText.h"
#include "framework/IndexedText.h"
#include "framework/LanguageManager.h"
#include "framework/ProgramInfo.h"
#include "framework/ProgramOptions.h"

#include "platform/com/ComUtil.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Resource.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/tooltip.h>
#include <wx/xrc/xmlres.h>

wxDEFINE_EVENT(wxEVT_TOOLBAR_EXPAND, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_EDITED_FILE_CHANGED, wxCommandEvent);

namespace
{
const wchar_t kExpandState[] = L"//ToolOptions/HidedSection/ExpandCollapseState";
const wchar_t kToolbarButtons[] = L"//ToolOptions/ProgramOptions/ToolbarButtons";
const wchar_t kFullScreenMode[] = L"//ToolOptions/HidedSection/MultipleMonitorCapture";
const wchar_t kWindowMode[] = L"//ToolOptions/HidedSection/CaptureScrollWindow";
const wchar_t kColorMode[] = L"//ToolOptions/HidedSection/ColorCapture";
const wchar_t kRectangleMode[] = L"//ToolOptions/HidedSection/RectangleCapture";

const wxColour kToolbarColour(127, 179, 229);
const wxColour kWindowColour(207, 228, 255);

wxString Tr(const wchar_t* text)
{
    return wxString(VarnelGetTranslation(text));
}

// The framework's translation of a text item, or the item itself without a translator.
CString TranslateItem(CLanguageManager* languages, const CString& item)
{
    return languages ? languages->Translate(item, true) : item;
}

// The sizes of an icon resource of the program that the window manager may show; none when
// the resource is missing.
wxIconBundle ProgramIcons(const wchar_t* name)
{
    wxIconBundle icons;
    for (int size : {16, 32, 48})
    {
        snap::ResourcePicture picture;
        // A size that fails to load is left out and the others are still tried. The length test
        // protects the copy loop, which reads four bytes per pixel: 32 x 32 needs 4096.
        if (!snap::LoadResourcePicture(nullptr, name, RT_GROUP_ICON, size, picture) || picture.width <= 0 ||
            picture.height <= 0 || picture.rgba.size() < size_t(picture.width) * size_t(picture.height) * 4)
            continue;
        wxImage image(picture.width, picture.height);
        image.InitAlpha();
        for (int i = 0; i < picture.width * picture.height; ++i)
        {
            // wxImage keeps colour and alpha in separate arrays. Pixel 5 is read from bytes 20 to
            // 23 and goes to colour bytes 15 to 17 and alpha byte 5.
            const BYTE* p = &picture.rgba[size_t(i) * 4];
            image.GetData()[i * 3] = p[0];
            image.GetData()[i * 3 + 1] = p[1];
            image.GetData()[i * 3 + 2] = p[2];
            image.GetAlpha()[i] = p[3];
        }
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        icons.AddIcon(icon);
    }
    return icons;
}

// The capture commands of the buttons, by the command numbers their tool tips carry.
struct CaptureButton
{
    const char* name;
    int command;
};
// ID_RULER has no entry here; SetToolTips looks its text up by name instead of by number.
const CaptureButton kCaptureButtons[] = {
    {"ID_FULLSCREEN", 32771}, {"ID_WINDOW", 32772}, {"ID_RECTANGLE", 32773}, {"ID_COLOR", 32774},
    {"ID_TEXT", 32797},       {"ID_RESIZE", 32775}, {"ID_OPTIONS", 32776},   {"ID_HELP", 32777}};
} // namespace

wxSnapcrestToolBar::wxSnapcrestToolBar(CCaptureToolApp& app, CImageCache& collection, wxWindow* parent)
    : m_app(app), m_collection(collection)
{
    // The first frame is 400 x 300 and centred: in an area of 1920 x 1050 it starts at 760, 375.
    // The array holds left, top, width and height, not the four edges of a RECT.
    m_lastFrameRect[0] = GetSystemMetrics(SM_CXFULLSCREEN) / 2 - 200;
    m_lastFrameRect[1] = GetSystemMetrics(SM_CYFULLSCREEN) / 2 - 150;
    m_lastFrameRect[2] = 400;
    m_lastFrameRect[3] = 300;
    SetImageCache(&collection);
    wxXmlResource* resources = wxXmlResource::Get();
    const wxString layout(snap::UiFilePath(L"ScreenCaptureToolBar.xrc"));
    resources->Unload(layout);
    const bool loaded =
        resources->Load(layout) && resources->LoadDialog(this, parent, "ScreenCaptureToolBarDLG");
    // The window is built: a record left in the shared resources would be checked for changes on
    // every later load, and a layout file gone by then is logged as an error, which the log target
    // shows in a modal box when wx shuts down.
    resources->Unload(layout);
    if (!loaded)
    {
        // The window is still created, so that it has a handle for callers. The return below skips
        // the listener, the accelerators and the event handlers.
        if (!wxDialog::GetHandle())
            Create(parent, wxID_ANY, Tr(L"Snapcrest"), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE | wxMINIMIZE_BOX);
        snap::GetWindowHandle(this);
        return;
    }
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(kWindowColour);
    wxToolTip::Enable(true);
    SetIcons(ProgramIcons(L"WX_IDR_MAINFRAME"));
    m_preview = wxDynamicCast(FindWindow(XRCID("varnel_preview_windows")), wxVarnelPreview);
    m_filmStrip = dynamic_cast<wxVarnelThumbnailsWithBorder*>(FindWindow(XRCID("varnel_thumbnails_windows")));
    // The layout's sizes are remembered because ApplyButtonsLook scales from them each time.
    // Scaling the current size would shrink the controls further with every change of look.
    if (m_preview)
        m_previewSize = m_preview->GetSize();
    if (m_filmStrip)
        m_filmStripSize = m_filmStrip->GetSize();
    m_toolbar = wxDynamicCast(FindWindow(XRCID("ID_TOOLBAR")), wxPanelToolBar);
    if (m_toolbar)
        m_toolbar->SetBackgroundColour(kToolbarColour);

    // The four buttons with a drop-down list start on the mode used last; an option that is not
    // stored counts as mode 0.
    const std::pair<const char*, const wchar_t*> modes[] = {{"ID_FULLSCREEN", kFullScreenMode},
                                                            {"ID_WINDOW", kWindowMode},
                                                            {"ID_COLOR", kColorMode},
                                                            {"ID_RECTANGLE", kRectangleMode}};
    for (const auto& [name, option] : modes)
        if (wxBitmapDropDownControl* button = FindDropDown(name))
            button->SetCurrentItem(snap::ReadOptionInt(AppOptions(), option, 0));
    for (const char* name : {"ID_RULER", "ID_TEXT", "ID_RESIZE", "ID_OPTIONS", "ID_HELP"})
        if (wxBitmapDropDownControl* button = FindDropDown(name))
            button->ShowDropDownArrow(false);

    snap::GetWindowHandle(this);
    m_collection.AddListener(this);
    InstallAccelerators(true);
    // ApplyButtonsLook and UpdateButtons walk these name lists, so a button added to the layout
    // must be named here to follow the look and the enabling.
    m_captureButtonNames = {"ID_FULLSCREEN", "ID_WINDOW", "ID_RECTANGLE",    "ID_COLOR",   "ID_RULER",
                            "ID_TEXT",       "ID_RESIZE", "wxID_SEPARATOR1", "ID_OPTIONS", "ID_HELP"};
    m_outputButtonNames = {
        "ID_BUTTON_SAVE",  "ID_BUTTON_PRINT",  "ID_BUTTON_CREATEPDF",       "ID_BUTTON_EDIT",
        "ID_BUTTON_EMAIL", "ID_BUTTON_DELETE", "ID_BUTTON_CONVERT_TO_TEXT", "ID_BUTTON_EDIT_TEXT"};

    // X11 gives the title bar to the window manager: the caption button is hosted at the top
    // right of the client area instead (CustomCaption.h).
    InstallCustomCaption(m_captionState, this, kCaptionCommand, 1,
                         wxString(snap::UiFilePath(L"CaptionButton.bmp")),
                         wxString(TranslateItem(m_app.GetLanguageManager(), L"Expand/Collapse").GetString()));

    Bind(wxEVT_PAINT, &wxSnapcrestToolBar::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &wxSnapcrestToolBar::OnEraseBackground, this);
    Bind(wxEVT_SHOW, &wxSnapcrestToolBar::OnShow, this);
    Bind(wxEVT_CLOSE_WINDOW, &wxSnapcrestToolBar::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &wxSnapcrestToolBar::OnInitDialog, this);
    Bind(wxEVT_TOOLBAR_EXPAND, &wxSnapcrestToolBar::OnExpand, this);
    Bind(wxEVT_MENU, &wxSnapcrestToolBar::OnCaptionCommand, this, kCaptionCommand);
    Bind(wxEVT_BITMAPDROPDOWN_CLICKED, &wxSnapcrestToolBar::OnCaptureButton, this);
    Bind(wxEVT_IMAGE_SELECTION_CHANGED, &wxSnapcrestToolBar::OnSelectionChanged, this);
    Bind(wxEVT_BUTTON, &wxSnapcrestToolBar::OnButton, this);
    Bind(wxEVT_MENU, &wxSnapcrestToolBar::OnMenuCommand, this);
    Bind(wxEVT_IMAGE_BEGIN_DRAG, &wxSnapcrestToolBar::DragFilesFromApp, this);
    Bind(wxEVT_IMAGE_CONTEXT_MENU, &wxSnapcrestToolBar::OnContextMenu, this);
    Bind(wxEVT_IMAGE_DCLICK, &wxSnapcrestToolBar::OnPreviewDoubleClick, this);
    Bind(wxEVT_EDITED_FILE_CHANGED, &wxSnapcrestToolBar::OnEditedFileChanged, this);
    Bind(wxEVT_ACTIVATE, &wxSnapcrestToolBar::OnActivate, this);
    snap::BindHelpTopic(*this, 380, [this] { return HelpController(); });
    SetDropTarget(new wxVarnelDropTarget(this));

    // OnExpand flips m_expanded, so the opposite of the wanted state goes in first: a stored 1
    // gives false here and true after the call. A missing option counts as expanded.
    m_expanded = !(snap::ReadOptionInt(AppOptions(), kExpandState, 1) != 0);
    wxCommandEvent expand(wxEVT_TOOLBAR_EXPAND, 0);
    OnExpand(expand);
    // The option is 0 for the large look; a missing one counts as 1 and gives the small look.
    ApplyButtonsLook(snap::ReadOptionInt(AppOptions(), kToolbarButtons, 1) == 0);
    // The colour dialog is made on first use: a GTK colour dialog made and never shown keeps
    // the toolkit's clean-up at exit from ending.
    UpdateButtons();
}

wxSnapcrestToolBar::~wxSnapcrestToolBar()
{
    StopWatchers();
    // The drop target was made with a pointer to this window, so it goes while the window is still
    // whole. wx deletes the old target here.
    SetDropTarget(nullptr);
    m_collection.RemoveListener(this);
    while (RemoveCustomCaption(m_captionState, this))
    {
    }
    m_captureButtonNames.clear();
    m_outputButtonNames.clear();
    // Cleared only while it still points to this collection, so one that was set by other code
    // since then stays.
    if (GetImageCache() == &m_collection)
        SetImageCache(nullptr);
}

// Gives null for a name that the layout lacks. Callers have to test the result.
wxWindow* wxSnapcrestToolBar::Find(const char* name) const
{
    return FindWindow(wxXmlResource::GetXRCID(name));
}

wxBitmapDropDownControl* wxSnapcrestToolBar::FindDropDown(const char* name) const
{
    return wxDynamicCast(Find(name), wxBitmapDropDownControl);
}

void wxSnapcrestToolBar::EnableButton(const char* name, bool enable)
{
    if (wxWindow* window = Find(name))
        window->Enable(enable);
}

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
    // The destructor stops the watchers again, so StopWatchers must bear being called twice.
    StopWatchers();
    return wxDialog::Destroy();
}

// ---- the look

bool wxSnapcrestToolBar::LayoutCaptureRow()
{
    // The two output buttons and the capture button for text are shown only when IsModiInstalled
    // reports support. The capture row is then closed up, and the result tells the caller which
    // case applies.
    const bool ocr = IsModiInstalled() != FALSE;
    for (const char* name : {"ID_BUTTON_CONVERT_TO_TEXT", "ID_BUTTON_EDIT_TEXT", "ID_TEXT"})
        if (wxWindow* window = Find(name))
            window->Show(ocr);
    // The row continues after the last button that is visible in both cases' order: ID_TEXT, or
    // ID_COLOR when ID_TEXT is hidden.
    wxWindow* anchor = Find(ocr ? "ID_TEXT" : "ID_COLOR");
    if (!anchor)
        return ocr;
    // Each control goes one pixel after the one before. An anchor at 148 with a width of 74 puts
    // the next control at 223, and if that is 74 wide too, the following one at 298. Only x
    // changes.
    int x = anchor->GetPosition().x + anchor->GetSize().x + 1;
    for (const char* name : {"ID_RULER", "ID_RESIZE", "wxID_SEPARATOR1", "ID_OPTIONS", "ID_HELP"})
        if (wxWindow* window = Find(name))
        {
            window->Move(x, window->GetPosition().y);
            x += window->GetSize().x + 1;
        }
    return ocr;
}

// Switches between large buttons with labels and small ones without. The order matters: button
// sizes first, then the toolbar's own layout, then the controls below it, and the window's size
// last, because each step measures the results of the one before.
void wxSnapcrestToolBar::ApplyButtonsLook(bool large)
{
    m_largeButtons = large;
    if (!m_toolbar)
        return;
    long style = m_toolbar->GetWindowStyleFlag();
    style &= ~(wxTB_HORZ_LAYOUT | wxTB_VERTICAL | wxTB_HORIZONTAL);
    m_toolbar->SetWindowStyleFlag(style | wxTB_TEXT);
    m_toolbar->SetToolBitmapSize(large ? wxSize(74, 68) : wxSize(36, 24));
    for (const wxString& name : m_captureButtonNames)
        if (auto* button = wxDynamicCast(FindWindow(wxXmlResource::GetXRCID(name)), wxBitmapDropDownControl))
        {
            button->m_showLabel = large;
            button->m_imageWidth = large ? 74 : 36;
            button->m_imageHeight = large ? 48 : 24;
            button->FitToBestSize();
        }
    // Realize comes after the buttons have their new sizes, and LayoutCaptureRow after Realize,
    // because it measures from the anchor's final position.
    m_toolbar->Realize();
    LayoutCaptureRow();
    m_toolbar->SetSize(wxSize(GetBestSize().x, m_toolbar->GetSize().y));
    m_toolbar->SetMinSize(m_toolbar->GetSize());
    SetToolTips();
    for (const wxString& name : m_outputButtonNames)
        if (auto* button = wxDynamicCast(FindWindow(wxXmlResource::GetXRCID(name)), wxIconicButton))
        {
            button->m_showLabel = large;
            if (large)
                button->SetMargins(7, 7);
            else
                button->SetMargins(5, 4);
            // wx caches a control's best size; without this the sizer would go on using the size
            // of the former look.
            button->InvalidateBestSize();
        }
    if (m_filmStrip)
        m_filmStrip->SetExpanded(large);
    if (m_preview)
        m_preview->SetExpanded(large);
    wxWindow* spacer1 = Find("wxID_STATIC_SPACER1");
    wxWindow* spacer2 = Find("wxID_STATIC_SPACER2");
    // The sizer goes by the minimum size, so setting the size alone would be undone by the next
    // Layout.
    auto resize = [](wxWindow* window, const wxSize& size)
    {
        if (window)
        {
            window->SetMinSize(size);
            window->SetSize(size);
        }
    };
    if (!large)
    {
        // The small look divides the layout's own sizes: a preview 240 wide becomes 200, and a
        // strip 600 wide becomes 428, as the fraction is cut off.
        if (m_preview)
            resize(m_preview, wxSize(int(m_previewSize.x / 1.2), int(m_previewSize.y / 1.2)));
        if (m_filmStrip)
            resize(m_filmStrip, wxSize(int(m_filmStripSize.x / 1.4), int(m_filmStripSize.y / 1.4)));
        resize(spacer1, wxSize(0, 0));
        resize(spacer2, wxSize(0, 0));
    }
    else
    {
        resize(m_preview, m_previewSize);
        // In the large look the strip fills the client width less 12 pixels, but never gets
        // narrower than the layout made it.
        if (m_filmStrip)
            resize(m_filmStrip,
                   wxSize(std::max(GetClientSize().x - 12, m_filmStripSize.x), m_filmStripSize.y));
        resize(spacer1, wxSize(140, 1));
        resize(spacer2, wxSize(55, 1));
    }
    if (m_filmStrip)
        m_filmStrip->Refresh();
    FitToLayout();
    // The client width is final only after FitToLayout, so the toolbar is stretched to it once
    // more.
    if (m_toolbar)
        m_toolbar->SetSize(wxSize(GetClientSize().x, m_toolbar->GetSize().y));
    Refresh();
}

// The window takes the size its layout needs now. The minimum size the layout file gave it (or
// the toolkit kept from an earlier look) would hold it at the larger size of the other look.
void wxSnapcrestToolBar::FitToLayout()
{
    SetMinSize(wxDefaultSize);
    // The cached best size must be dropped first, or GetBestSize would return the former one
    // without calling DoGetBestSize.
    InvalidateBestSize();
    SetClientSize(GetBestSize());
    Layout();
}

// Starts from the width of the tools and widens it until the visible parts fit. The height is that
// of the toolbar alone when collapsed and the sizer's minimum when expanded, plus two borders.
wxSize wxSnapcrestToolBar::DoGetBestSize() const
{
    if (!m_toolbar)
        return wxDialog::DoGetBestSize();
    const wxSize bitmap = m_toolbar->GetToolBitmapSize();
    // One tool is not counted: 11 tools of 36 pixels give 360. A hidden text button takes off one
    // more tool below.
    int w = (m_toolbar->GetToolsCount() - 1) * bitmap.x;
    if (IsModiInstalled() == FALSE)
        w -= m_toolbar->GetToolSize().x;
    wxSize size;
    if (!m_expanded)
        size = wxSize(w, m_toolbar->GetSize().y + 2 * m_toolbar->GetToolMargins().y);
    else
        size = GetSizer() ? GetSizer()->GetMinSize() : wxDialog::DoGetBestSize();
    size.y += 2 * GetSystemMetrics(SM_CXBORDER);
    const int s = m_largeButtons ? -1 : 1;
    // The small look adds a third of a tool and the large one takes a third off: 360 with tools of
    // 36 becomes 372, while 740 with tools of 74 becomes 715.
    int width = static_cast<int>(w + s * bitmap.x / 3.0);
    // Nothing of the layout is cut off: the window is at least as wide as its sizer asks for.
    if (m_expanded)
        width = std::max(width, size.x);
    // Room for the caption button beside the last capture button.
    if (m_captionState.host)
    {
        // Hidden tools are left out, so the caption button is measured from the last one that can
        // be seen, with 6 pixels to spare.
        int right = 0;
        for (wxWindow* tool : m_toolbar->GetChildren())
            if (tool->IsShown())
                right = std::max(right, tool->GetPosition().x + tool->GetSize().x);
        width = std::max(width, right + m_captionState.host->GetSize().x + 6);
    }
    // The button beside the caption is shown only when expanded; 25 pixels stay free to its right.
    if (m_expanded)
        if (wxWindow* caption = Find("ID_EDIT_CAPTION_BTN"))
            width = std::max(width, caption->GetPosition().x + caption->GetSize().x + 25);
    return wxSize(width, size.y);
}

void wxSnapcrestToolBar::OnCaptionCommand(wxCommandEvent&)
{
    wxCommandEvent expand(wxEVT_TOOLBAR_EXPAND, 0);
    expand.SetEventObject(this);
    GetEventHandler()->ProcessEvent(expand);
}

void wxSnapcrestToolBar::OnExpand(wxCommandEvent&)
{
    m_expanded = !m_expanded;
    if (wxSizer* sizer = GetSizer())
    {
        // The toolbar is itself an item of this sizer and is hidden with the rest when collapsing,
        // so it is shown again right after the loop.
        for (wxSizerItem* item : sizer->GetChildren())
            item->Show(m_expanded);
        if (m_toolbar)
            sizer->Show(m_toolbar, true);
    }
    LayoutCaptureRow();
    FitToLayout();
    // The button sits at the right edge, so it is placed after the window has its new size.
    if (m_captionState.host)
        m_captionState.host->Place();
    Refresh();
    Update();
}

// ---- the collection

void wxSnapcrestToolBar::UpdateButtons()
{
    // Brings the whole window in line with the collection. The listener methods below update just
    // the count label, so code that adds items or changes the current one has to call this
    // afterwards.
    if (m_preview)
        m_preview->Refresh(false);
    if (m_filmStrip)
        m_filmStrip->Refresh(false);
    UpdateCountLabel();
    const bool empty = m_collection.GetItems().empty();
    for (const wxString& name : m_outputButtonNames)
        if (wxWindow* button = FindWindow(wxXmlResource::GetXRCID(name)))
            button->Enable(!empty);
    for (const char* name : {"ID_BUTTON_SELECT_CLEAR_ALL", "ID_BUTTON_EXPAND_IMAGES", "ID_EDIT_CAPTION_BTN"})
        EnableButton(name, !empty);
    // This follows the loop because the loop has just enabled the button with the other output
    // buttons. Text conversion is offered for at most one checked item.
    if (m_collection.GetCheckedCount() > 1)
        EnableButton("ID_BUTTON_CONVERT_TO_TEXT", false);
    LayoutCaptureRow();
    UpdateNavigation();
    const ImageItemList& items = m_collection.GetItems();
    // In an empty collection the search also ends at end(), so emptiness is tested separately;
    // otherwise the button would say "Deselect All" with nothing to deselect.
    const bool allChecked = !empty && FindFirstItemWithState(items.begin(), items.end(), 0) == items.end();
    if (wxWindow* selectAll = Find("ID_BUTTON_SELECT_CLEAR_ALL"))
    {
        const wxString text = Tr(allChecked ? L"Deselect All" : L"Select All");
        selectAll->SetLabel(text);
        selectAll->SetToolTip(text);
    }
}

void wxSnapcrestToolBar::UpdateNavigation()
{
    const ImageItemList& items = m_collection.GetItems();
    // With no item or a single one there is nowhere to go, so both arrows are off. From two items
    // on, an arrow is off only at its own end of the list; there is no wrapping round.
    if (items.size() < 2)
    {
        EnableButton("ID_BUTTON_LEFT", false);
        EnableButton("ID_BUTTON_RIGHT", false);
        return;
    }
    CImageItem* current = m_collection.GetCurrentItem();
    EnableButton("ID_BUTTON_LEFT", current != items.front());
    EnableButton("ID_BUTTON_RIGHT", current != items.back());
}

void wxSnapcrestToolBar::UpdateCountLabel()
{
    auto* label = wxDynamicCast(Find("wxID_STATIC_COUNT"), wxStaticText);
    if (!label)
        return;
    if (m_collection.GetItems().empty())
    {
        label->SetLabel(wxEmptyString);
        return;
    }
    // With nothing checked, the label speaks of the current item, hence the fixed count of 1.
    // Three checked items give 3 with the "checked" text.
    const int checked = m_collection.GetCheckedCount();
    label->SetLabel(checked > 0 ? wxString::Format(Tr(L"%d checked"), checked)
                                : wxString::Format(Tr(L"%d selected"), 1));
}

ImageItemList::const_iterator wxSnapcrestToolBar::FindFirstItemWithState(ImageItemList::const_iterator first,
                                                                         ImageItemList::const_iterator last,
                                                                         LONG state)
{
    // States are compared exactly: the callers pass 0 to look for an unchecked item, and a result
    // equal to last means there is none.
    return std::find_if(first, last, [state](const CImageItem* item) { return item->GetState() == state; });
}

// Nothing is updated while items arrive; RunCapture calls UpdateButtons once after the capture,
// however many were added.
void wxSnapcrestToolBar::OnItemAdded(CImageItem*) {}

void wxSnapcrestToolBar::OnCurrentChanged(CImageItem*) {}

// Only the label follows at once. Whether the output buttons stay enabled is settled by the next
// UpdateButtons.
void wxSnapcrestToolBar::OnItemRemoved(CImageItem*)
{
    UpdateCountLabel();
}

void wxSnapcrestToolBar::OnItemStateChanged(CImageItem*)
{
    UpdateCountLabel();
}

void wxSnapcrestToolBar::OnSelectionChanged(wxCommandEvent&)
{
    // The collection is not empty when its selection changes by the user, so the checked count
    // alone decides here.
    EnableButton("ID_BUTTON_CONVERT_TO_TEXT", m_collection.GetCheckedCount() <= 1);
    UpdateNavigation();
}

// ---- tool tips and accelerators

CString wxSnapcrestToolBar::GetHotKeyText(int command)
{
    const wchar_t* name = nullptr;
    switch (command)
    {
    case 32771:
        name = L"FullScreenCaptureKey";
        break;
    case 32773:
        name = L"RegionCaptureKey";
        break;
    case 32774:
        name = L"ColorCaptureKey";
        break;
    case 32775:
        name = L"ResizeApplicationKey";
        break;
    case 32797:
        name = L"TextCaptureKey";
        break;
    case 32772:
    {
        // The window button shows the key of its present mode: modes 0 and 1 share
        // WindowCaptureKey, and mode 2 has TextCaptureKey. A missing option reads as -1 and gives
        // no key.
        const int mode = snap::ReadOptionInt(AppOptions(), kWindowMode, -1);
        name = mode == 0 || mode == 1 ? L"WindowCaptureKey" : mode == 2 ? L"TextCaptureKey" : nullptr;
        break;
    }
    default:
        break;
    }
    if (!name)
        return CString();
    UINT modifiers = 0, key = 0;
    const CString stored = m_app.ReadHotKey(name);
    // A key that is missing or cannot be parsed gives an empty text, so the tool tip appears
    // without a key instead of failing.
    if (stored.IsEmpty() || !ParseHotKeyText(stored, modifiers, key))
        return CString();
    return GetHotKeyDisplayText(modifiers, key, snap::Translator(m_app.GetLanguageManager()));
}

void wxSnapcrestToolBar::SetToolTips()
{
    for (const CaptureButton& entry : kCaptureButtons)
    {
        wxBitmapDropDownControl* button = FindDropDown(entry.name);
        if (!button)
            continue;
        CString item;
        // The command number makes the name of the text item: ID_FULLSCREEN with 32771 looks up
        // "ToolTips32771".
        item.Format(L"ToolTips%d", entry.command);
        CString text = TranslateItem(m_app.GetLanguageManager(), item);
        // The hot key goes in where the translated text has the mark {1}; a text without the mark
        // is used as it stands. Since the key is read at this moment, a changed key or window mode
        // shows after the next SetToolTips.
        if (text.Find(L"{1}") >= 0)
            ReplaceIndexedArgument(text, 1, GetHotKeyText(entry.command));
        button->SetToolTipText(wxString(text.GetString()));
    }
    // Output buttons are looked up by their layout name, as in "ToolTips_ID_BUTTON_SAVE", so
    // renaming one in the layout also needs a new text item.
    for (const wxString& name : m_outputButtonNames)
        if (auto* button = wxDynamicCast(FindWindow(wxXmlResource::GetXRCID(name)), wxIconicButton))
            button->SetToolTipText(
                wxString(TranslateItem(m_app.GetLanguageManager(), CString(L"ToolTips_") + name.wc_str())
                             .GetString()));
    if (wxBitmapDropDownControl* ruler = FindDropDown("ID_RULER"))
        ruler->SetToolTipText(
            wxString(TranslateItem(m_app.GetLanguageManager(), L"ToolTips_ID_RULER").GetString()));
    const std::pair<const char*, const wchar_t*> tips[] = {
        {"ID_BUTTON_LEFT", L"Previous Capture"},
        {"ID_BUTTON_RIGHT", L"Next Capture"},
        {"ID_EDIT_CAPTION_BTN", L"Type a caption for the current image"}};
    for (const auto& [name, tip] : tips)
        if (wxWindow* window = Find(name))
            window->SetToolTip(Tr(tip));
}

void wxSnapcrestToolBar::EnableToolTips(bool enable)
{
    for (const wxString& name : m_captureButtonNames)
        if (auto* button = wxDynamicCast(FindWindow(wxXmlResource::GetXRCID(name)), wxBitmapDropDownControl))
            if (!enable && button->GetToolTipCtrl())
                button->GetToolTipCtrl()->Pop();
    for (const char* name : {"ID_BUTTON_SELECT_CLEAR_ALL", "ID_BUTTON_EXPAND_IMAGES"})
        if (wxWindow* window = Find(name))
        {
            // The tip is taken from the label as it is now, which keeps it in step with "Select
            // All" or "Deselect All" as set by UpdateButtons.
            if (enable)
                window->SetToolTip(window->GetLabel());
            else
                window->UnsetToolTip();
        }
}

// RunCapture switches the keys off around a capture, so that Esc, Delete or the arrows pressed
// meanwhile do not close the window or change the collection. An empty table removes the earlier
// one.
void wxSnapcrestToolBar::InstallAccelerators(bool active)
{
    if (!active)
    {
        SetAcceleratorTable(wxAcceleratorTable());
        return;
    }
    // The size, the indexes and the count passed to the table below must agree. Entries that carry
    // a button's id arrive as menu events, and OnMenuCommand turns them into clicks unless it
    // handles the id before.
    wxAcceleratorEntry entries[9];
    entries[0].Set(wxACCEL_CTRL, 'S', XRCID("ID_BUTTON_SAVE"));
    entries[1].Set(wxACCEL_CTRL, 'A', XRCID("ID_BUTTON_SELECT_CLEAR_ALL"));
    entries[2].Set(wxACCEL_CTRL, 'P', XRCID("ID_BUTTON_PRINT"));
    entries[3].Set(wxACCEL_CTRL, 'C', kCopyCommand);
    entries[4].Set(wxACCEL_CTRL, 'X', kCutCommand);
    entries[5].Set(wxACCEL_NORMAL, WXK_LEFT, XRCID("ID_BUTTON_LEFT"));
    entries[6].Set(wxACCEL_NORMAL, WXK_RIGHT, XRCID("ID_BUTTON_RIGHT"));
    entries[7].Set(wxACCEL_NORMAL, WXK_DELETE, kDeleteCommand);
    entries[8].Set(wxACCEL_NORMAL, WXK_ESCAPE, kCloseCommand);
    wxAcceleratorTable table(9, entries);
    if (table.IsOk())
        SetAcceleratorTable(table);
}

BOOL wxSnapcrestToolBar::MessageHook(MSG*)
{
    return TRUE;
}

RECT wxSnapcrestToolBar::GetLastFrameRect()
{
    // Left and top plus width and height give the right and bottom edges: 760, 375, 400, 300
    // becomes 760, 375, 1160, 675. SetLastFrameRect does the reverse.
    return RECT{m_lastFrameRect[0], m_lastFrameRect[1], m_lastFrameRect[0] + m_lastFrameRect[2],
                m_lastFrameRect[1] + m_lastFrameRect[3]};
}

void wxSnapcrestToolBar::SetLastFrameRect(const RECT& rect)
{
    m_lastFrameRect[0] = rect.left;
    m_lastFrameRect[1] = rect.top;
    m_lastFrameRect[2] = rect.right - rect.left;
    m_lastFrameRect[3] = rect.bottom - rect.top;
}

HWND wxSnapcrestToolBar::GetHandle()
{
    return snap::GetWindowHandle(this);
}

// ---- commands

void wxSnapcrestToolBar::NotAvailable(const wxString& command)
{
    MessageBoxW(GetHandle(), (command + L" is not available in this version yet.").wc_str(), L"Snapcrest",
                MB_OK | MB_ICONINFORMATION);
}

void wxSnapcrestToolBar::ToggleScreenRuler()
{
    // The ruler is made on first use and then kept, so later clicks only hide it and show it
    // again.
    if (!m_screenRuler)
        m_screenRuler = std::make_unique<CScreenRuler>();
    m_screenRuler->Show(!m_screenRuler->IsVisible());
}

void wxSnapcrestToolBar::RunCapture(int kind, const wchar_t* option, int item)
{
    const auto command = static_cast<CaptureCommand>(kind);
    if (command == CaptureCommand::Rectangle)
        InstallAccelerators(false);
    // The chosen mode is stored before the command starts, so code that reads the option during
    // the capture finds the new mode. Commands without modes pass a null option, and their item is
    // ignored.
    if (option)
        snap::WriteOptionInt(AppOptions(), option, item);
    InstallAccelerators(false);
    m_app.RunCaptureCommand(command);
    // The command tells nothing back about what it added: the buttons follow the collection.
    if (command != CaptureCommand::ResizeApplication)
        UpdateButtons();
    InstallAccelerators(true);
}

void wxSnapcrestToolBar::OnCaptureButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The event's integer is the chosen entry of the button's drop-down list, which RunCapture
    // stores as the mode.
    const int item = event.GetInt();
    if (id == XRCID("ID_FULLSCREEN"))
        RunCapture(int(CaptureCommand::FullScreen), kFullScreenMode, item);
    else if (id == XRCID("ID_WINDOW"))
        RunCapture(int(CaptureCommand::Window), kWindowMode, item);
    else if (id == XRCID("ID_RECTANGLE"))
        RunCapture(int(CaptureCommand::Rectangle), kRectangleMode, item);
    else if (id == XRCID("ID_COLOR"))
        RunCapture(int(CaptureCommand::Color), kColorMode, item);
    else if (id == XRCID("ID_TEXT"))
        RunCapture(int(CaptureCommand::Text), nullptr, item);
    else if (id == XRCID("ID_RESIZE"))
        RunCapture(int(CaptureCommand::ResizeApplication), nullptr, item);
    else if (id == XRCID("ID_RULER"))
        ToggleScreenRuler();
    else if (id == XRCID("ID_OPTIONS"))
        ShowOptions();
    else if (id == XRCID("ID_HELP"))
    {
        // The box is owned by the main window: this one while it runs, so that it stays above
        // the toolbar and the toolbar takes no clicks until it is closed.
        CWnd* previous = m_app.m_pMainWnd;
        m_app.m_pMainWnd = CWnd::FromHandle(snap::GetWindowHandle(this));
        try
        {
            m_app.ShowAboutBox();
        }
        catch (...)
        {
            // An event handler of the loop, and the main window must come back.
            snap::LogCaughtException(L"About box");
        }
        m_app.m_pMainWnd = previous;
    }
}

// This is bound without an id, so clicks that no control handled itself end up here. The arrows
// and the select button are dealt with on the spot, and other ids go to RunCaptureItemCommand.
void wxSnapcrestToolBar::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == XRCID("ID_BUTTON_LEFT") || id == XRCID("ID_BUTTON_RIGHT"))
    {
        const ImageItemList& items = m_collection.GetItems();
        CImageItem* current = m_collection.GetCurrentItem();
        if (items.empty() || !current)
            return;
        const bool left = id == XRCID("ID_BUTTON_LEFT");
        // The ends are tested again here because the arrow keys reach this code too, by way of
        // OnMenuCommand, whether or not the button is enabled.
        if (left && current != items.front())
            m_collection.SelectPrevious();
        else if (!left && current != items.back())
            m_collection.SelectNext();
        else
            return;
        UpdateButtons();
    }
    else if (id == XRCID("ID_BUTTON_SELECT_CLEAR_ALL"))
    {
        // A copy of the list is walked because SetItemState notifies listeners, and the loop
        // should not depend on what they do to the collection's own list.
        const ImageItemList items = m_collection.GetItems();
        // One unchecked item is enough to check them all; only a full set is cleared. States 1, 0,
        // 1 become 1, 1, 1, and the next click makes them 0, 0, 0.
        const bool anyUnchecked = FindFirstItemWithState(items.begin(), items.end(), 0) != items.end();
        for (CImageItem* item : items)
            m_collection.SetItemState(item, anyUnchecked ? 1 : 0);
        UpdateButtons();
    }
    else if (RunCaptureItemCommand(id))
        return;
    else if (wxWindow* button = FindWindow(id))
        NotAvailable(button->GetLabel().empty() ? wxString("This command")
                                                : "\"" + button->GetLabel() + "\"");
}

void wxSnapcrestToolBar::OnMenuCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == kCloseCommand)
    {
        // Esc builds a close event and calls the handler directly, so it saves the state and hides
        // the window just as the close box does.
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, GetId());
        close.SetEventObject(this);
        close.SetCanVeto(true);
        OnClose(close);
        return;
    }
    if (RunCaptureItemCommand(id))
        return;
    // An accelerator of a button of the window reaches it as the button's click.
    if (wxWindow* window = FindWindow(id); window && window != this)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(window);
        GetEventHandler()->ProcessEvent(click);
        return;
    }
    // An id that belongs to no command and no control here is passed on, so that other handlers
    // can still take it.
    event.Skip();
}

// The parameter is both the colour the dialog opens with and the result; on cancel it keeps its
// value. The dialog is kept for later calls and, as a child of this window, is destroyed with it.
int wxSnapcrestToolBar::ShowColourDialog(COLORREF& colour)
{
    if (!m_colourDialog)
    {
        m_colourDialog = new wxColourDialog(this);
        m_colourDialog->SetTitle(Tr(L"Choose the color"));
    }
    m_colourDialog->GetColourData().SetColour(
        wxColour(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    if (m_colourDialog->ShowModal() != wxID_OK)
        return wxID_CANCEL;
    const wxColour chosen = m_colourDialog->GetColourData().GetColour();
    colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
    return wxID_OK;
}

// ---- window events

void wxSnapcrestToolBar::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    const wxColour band = m_toolbar ? m_toolbar->GetBackgroundColour() : kToolbarColour;
    dc.SetBrush(wxBrush(kWindowColour));
    dc.SetPen(wxPen(band, 1));
    dc.DrawRectangle(wxRect(client));
    if (!m_toolbar)
        return;
    // The band ends on the toolbar's last row and two shades of 5 rows follow: with a toolbar at 0
    // and 70 high, the first covers rows 69 to 73 and the second 74 to 78. The last colour equals
    // kWindowColour, so no seam shows.
    const int edge = m_toolbar->GetPosition().y + m_toolbar->GetSize().y - 1;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(band));
    dc.DrawRectangle(0, 0, client.x, edge);
    GradientFill(dc, wxRect(0, edge, client.x, 5), RGB(128, 178, 230), RGB(126, 141, 157));
    GradientFill(dc, wxRect(0, edge + 5, client.x, 5), RGB(126, 141, 157), RGB(207, 228, 255));
}

void wxSnapcrestToolBar::OnShow(wxShowEvent& event)
{
    event.Skip();
    // The window stands for the program while it shows: the tray icon goes, and comes back
    // when the window hides.
    m_app.ShowNotificationIcon(!event.IsShown());
    if (event.IsShown())
    {
        // The collection may have changed while the window was hidden, so the controls are brought
        // up to date before the size is taken from them.
        UpdateButtons();
        SetClientSize(GetBestSize());
    }
}

void wxSnapcrestToolBar::OnInitDialog(wxInitDialogEvent& event)
{
    event.Skip();
    UpdateCountLabel();
    SetToolTips();
}

void wxSnapcrestToolBar::OnClose(wxCloseEvent& event)
{
    try
    {
        // The constructor reads this value back, so the window opens next time as it was left.
        // Save then writes the options out; it is passed over when the application has none.
        snap::WriteOptionInt(AppOptions(), kExpandState, m_expanded ? 1 : 0);
        if (CProgramOptions* options = AppOptions())
            options->Save();
    }
    catch (...)
    {
        // An event handler of the loop: the window closes whatever saving threw.
        snap::LogCaughtException(L"Toolbar close");
    }
    // A modeless dialog's close only hides it.
    (void)event;
    // The event is not skipped, so the dialog's own close handling does not run and the window can
    // be shown again.
    Hide();
}

CHelpController* wxSnapcrestToolBar::HelpController() const
{
    return m_app.GetHelpController();
}

// A null application is allowed: the source then has just the program folder and a fixed product
// name, and its other members stay as LayoutPanelSource sets them up. With an application, both
// are replaced by its own values.
LayoutPanelSource wxSnapcrestToolBar::LayoutSource(CCaptureToolApp* app)
{
    LayoutPanelSource source;
    // Without the application the layout still comes from the program folder.
    source.programFolder = snap::UiProgramFolder();
    source.productName = wxT("Snapcrest");
    if (app)
    {
        app->GetImageCache().GetSelectedItems(source.images);
        source.options = app->GetOptions();
        source.programFolder = wxString(app->GetProgramFolder().GetString());
        source.productName = wxString(app->GetProductName(false).GetString());
        source.translate = app->GetTranslator();
    }
    return source;
}

CProgramOptions* wxSnapcrestToolBar::AppOptions() const
{
    return m_app.GetOptions();
}
