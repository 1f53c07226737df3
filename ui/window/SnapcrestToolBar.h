// wxSnapcrestToolBar: the program's visible main window, loaded from the layout
// "ScreenCaptureToolBar.xrc" ("ScreenCaptureToolBarDLG") of the program's "wxWidgets" folder:
// the capture tool bar, the preview of the current capture, the output buttons, the count
// label and the film strip. Made once at start-up with no parent and kept hidden until the tray
// icon or the toolbar hot key shows it; it has a window handle from its construction on
// (WxWindowHandle.h). A layout that cannot be loaded leaves an empty dialog, on which every
// look-up of a control finds nothing.
//
// It follows the collection as a listener (only removals and check changes touch it: the
// count label) and keeps the buttons in step with it in UpdateButtons: the output buttons,
// select-all, show-all and the caption button are enabled exactly when the collection is not
// empty, the text button is off with two or more items checked, the arrows follow the current
// item's place, the count reads "%d checked" or "%d selected" (translated).
//
// Collapsed, only the capture tool bar shows; expanded, everything. The caption button (hosted
// at the top right of the client area, CustomCaption.h) switches between them; the state is
// kept in "//ToolOptions/HidedSection/ExpandCollapseState" on every close, with the options
// file saved. "//ToolOptions/ProgramOptions/ToolbarButtons" 0 gives the large look (labels,
// images 74 x 48), any other value the compact one (36 x 24; preview and film strip at 1/1.2
// and 1/1.4 of their layout sizes).
//
// The capture buttons store their chosen mode in their option ("MultipleMonitorCapture",
// "CaptureScrollWindow", "RectangleCapture", "ColorCapture" under //ToolOptions/HidedSection)
// and start the application's capture command (CCaptureToolApp::RunCaptureCommand) with no
// accelerator active meanwhile. Copy, cut, delete, save, caption, paste, previous/next and
// check-or-clear-all work on the captures (SnapcrestToolBarCommands.cpp); every command that
// shows a dialog or box gives the seven hot keys free while it runs and takes them back when
// it ends, on every path. The ruler button shows and hides the screen ruler
// (capture/ScreenRuler.h). The output commands that the window does not run yet (print) say
// in a box that they are not available. Tool tips carry the hot keys' display
// texts. The text buttons copy or open the recognised text, show-all opens the
// images-selection dialog, and the context menu of a cell or of the preview offers the
// commands for one capture (from the preview they work on the previewed capture alone, and
// the check states are given back by item afterwards).
//
// Files in (SnapcrestToolBarFiles.cpp): OpenImageFiles takes the paths of the command line or
// of a second start, as a list or as the hand-over text (HandOverBlock.h: each path followed
// by ",", with "%" and "," written "%25" and "%2C"); each path whose content is an image the
// image-format layer knows is read and added to the collection with its file extension, the
// new item's text set to the file's name without extension; other paths are skipped, and the
// buttons are updated once when there was at least one path. A call while one runs returns
// at once. While an output command runs (print, PDF, e-mail: HandOverHold) the paths wait and
// are opened when it ends: its dialogs lay out pages from its list of the chosen captures,
// which nothing pins (the pages pin theirs, LayoutPages.h), and a capture added at the limit
// would push the oldest out of that list under them. The window is a drop
// target (VarnelDropTarget.h) and drags the chosen captures out of the film strip as temporary files; dropped
// back onto the film strip, the current capture moves to the place under the pointer.
//
// Files out (SnapcrestToolBarAddins.cpp): the add-ins submenu, the edit command, the
// external viewer of a double click on the preview, and one watcher per handed-over file
// (FileWatchRecord.h). A changed file is remembered for its capture; the question whether
// the changed files may replace the captures comes when the window is activated, or at once
// while it shows and is enabled. Destroy stops every watcher first. GUI thread only.
#pragma once

#include "ui/window/CustomCaption.h"
#include "ui/window/LayoutPreviewPanel.h"

#include "capture/CaptureWindows.h"
#include "capture/ImageCache.h"

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <wx/dialog.h>

class CCaptureToolApp;
class CHelpController;
class CProgramOptions;
class CScreenRuler;
struct FileWatchRecord;
class wxMenu;
class wxBitmapDropDownControl;
class wxColourDialog;
class wxPanelToolBar;
class wxVarnelPreview;
class wxVarnelThumbnailsWithBorder;

wxDECLARE_EVENT(wxEVT_TOOLBAR_EXPAND, wxCommandEvent);
wxDECLARE_EVENT(wxEVT_EDITED_FILE_CHANGED, wxCommandEvent);

class wxSnapcrestToolBar : public wxDialog, public IImageCacheEventListener, public IToolBarWindow
{
public:
    // The command of the caption button.
    static constexpr int kCaptionCommand = 0x40B;
    static constexpr int kCopyCommand = 5999;
    static constexpr int kCutCommand = 6000;
    static constexpr int kDeleteCommand = 6001;
    static constexpr int kCloseCommand = 6002;

    // Made by the application, whose commands, options, hot keys and help it uses; collection
    // is the one it shows.
    wxSnapcrestToolBar(CCaptureToolApp& app, CImageCache& collection, wxWindow* parent = nullptr);
    ~wxSnapcrestToolBar() override;

    bool Show(bool show = true) override;
    using wxDialog::Refresh;
    void Refresh() override;
    void Update() override;
    bool Destroy() override;
    void OpenImageFiles(const wchar_t* text) override;
    void OpenImageFiles(const std::vector<std::wstring>& paths);
    // For as long as it lives, OpenImageFiles keeps the paths for its end (the outermost's).
    class HandOverHold
    {
    public:
        explicit HandOverHold(wxSnapcrestToolBar& window);
        ~HandOverHold();
        HandOverHold(const HandOverHold&) = delete;
        HandOverHold& operator=(const HandOverHold&) = delete;

    private:
        wxSnapcrestToolBar& m_window;
    };
    // One image file as a new capture (the type from its content, the text its name without
    // extension); null for a file of no known type or one that cannot be read.
    CImageItem* AddImageFile(const std::wstring& path);
    void UpdateButtons() override;
    void EnableToolTips(bool enable) override;
    int ShowColourDialog(COLORREF& colour) override;
    // The accelerators are wx's own on GTK; nothing to translate or relay here. TRUE.
    BOOL MessageHook(MSG* msg) override;
    HWND GetHandle() override;
    RECT GetLastFrameRect() override;
    void SetLastFrameRect(const RECT& rect) override;

    void OnItemAdded(CImageItem* item) override;
    void OnCurrentChanged(CImageItem* item) override;
    void OnItemRemoved(CImageItem* item) override;
    void OnItemStateChanged(CImageItem* item) override;

    // The buttons' look; also after the options dialog changed "ToolbarButtons".
    void ApplyButtonsLook(bool large);
    void FitToLayout();
    void SetToolTips();
    // Whether text recognition is offered; lays out the capture row.
    bool LayoutCaptureRow();
    bool IsExpanded() const { return m_expanded; }
    bool IsLargeLook() const { return m_largeButtons; }
    bool IsLoaded() const { return m_toolbar != nullptr; }
    CImageCache& GetCollection() { return m_collection; }
    // The application that made the window.
    CCaptureToolApp& GetApp() const { return m_app; }
    // The display text of the hot key of a capture command (32771 ...), empty for none.
    CString GetHotKeyText(int command);
    wxPanelToolBar* GetCaptureToolBar() const { return m_toolbar; }
    wxVarnelPreview* GetPreview() const { return m_preview; }
    wxVarnelThumbnailsWithBorder* GetFilmStrip() const { return m_filmStrip; }
    wxCaptionButtonHost* GetCaptionButtons() const { return m_captionState.host; }
    const std::vector<wxString>& GetCaptureButtonNames() const { return m_captureButtonNames; }
    const std::vector<wxString>& GetOutputButtonNames() const { return m_outputButtonNames; }

    // The position of the first item from first up to last whose state is state, or last.
    static ImageItemList::const_iterator FindFirstItemWithState(ImageItemList::const_iterator first,
                                                                ImageItemList::const_iterator last,
                                                                LONG state);

    // What the layout panels of the PDF, print and e-mail dialogs show: the chosen captures of
    // the application's collection, its options, program folder and product name (without an
    // application, the program folder's layout alone).
    static LayoutPanelSource LayoutSource(CCaptureToolApp* app);
    // The application's options; null without them.
    CProgramOptions* AppOptions() const;

    // The commands on captures (SnapcrestToolBarCommands.cpp), as the buttons, accelerators
    // and menu ids run them.
    void CopyImage();
    void CutImage();
    void DeleteChosen();
    void SaveChosen();
    void EditCaption();
    void Paste();
    // The chosen captures on paper: the print-layout dialog, the print dialog, the print
    // progress dialog whose thread prints them (PrintProgressDlg.h).
    void PrintChosen();
    // The PDF of the chosen captures: the PDF dialog, the reduce dialog, the progress dialog
    // that writes the file; a created PDF is opened, when asked, on a thread of its own.
    void CreatePdf();
    // The opener's body: takes and frees name (new[]); 1 when the shell opened the file.
    static unsigned OpenDocumentThreadProc(wchar_t* name);
    // The e-mail of the captures: the e-mail dialog, the reduce dialog, then the files are
    // made and handed to the mail program (MailCaptures.h). When the mail program reports a
    // failure ("WM_SENDING_COMPLETED" with 0) a box names the folder that holds the prepared
    // files; without a mail program at all the mail thread's own box is the only one.
    void EmailChosen();
    // The window's answer to "WM_SENDING_COMPLETED" (sent: its wParam).
    void OnSendingCompleted(WPARAM sent);
    // A packed DIB (a clipboard or drop bitmap) as a new capture with no file extension of its
    // own; null when it is no image or the collection refused it.
    static CImageItem* AddBitmapCapture(CImageCache& collection, HANDLE dib);
    void CopyRecognisedText();
    void OpenRecognisedText();
    void ShowAllCaptures();
    void ShowOptions();
    // The context menu's items for the current capture (null without one); the caller owns it.
    wxMenu* BuildContextMenu();
    // Runs the context menu's item id with the rule of where the menu came from
    // (m_menuFromPreview): from the preview, the commands that work on the chosen captures
    // work on the current one alone and the check states come back afterwards.
    void RunContextCommand(int id);
    // Writes the current capture to a temporary ".jpg" file and offers it to the open-with
    // chooser; nothing when it cannot be written or no chooser is installed.
    void OpenWith();
    // The open-with chooser for one file, path given as one argument.
    using OpenWithChooser = std::function<void(wxWindow* parent, const wxString& path)>;
    static void SetOpenWithChooser(OpenWithChooser chooser);

    // Drag and drop (SnapcrestToolBarFiles.cpp).
    // Moves moved to position p of items (0 to n, n the end) as a drop into the gap before
    // item p puts it; false, nothing changed, for p outside 0..n or an item not in items.
    static bool MoveCaptureTo(ImageItemList& items, CImageItem* moved, int p);
    // The own drag's drop: the current capture to m_dropPosition, the strip laid out again.
    void MoveDraggedCapture();
    // Whether point (window coordinates) lies over the film strip; during the own drag the
    // insertion place under it goes into m_dropPosition.
    bool TrackDropPoint(const wxPoint& point);
    void DragFilesFromApp(wxCommandEvent& event);
    // The picture resource of a drag of count files: "IDC_DRAG_ONE" for one, else "IDC_DRAG_PIC".
    static const wchar_t* DragIconName(size_t count);
    const wxString& GetLastDragIconName() const { return m_lastDragIcon; }

    // Add-ins and outside programs (SnapcrestToolBarAddins.cpp).
    static constexpr int kFirstAddinId = 211;
    static constexpr size_t kMaxAddins = 1000;
    void BuildAddinsMenu(wxMenu* menu);
    const std::map<int, CString>& GetAddinPrograms() const { return m_addinPrograms; }
    void RunAddin(int id);
    // Hands each item's image as a new temporary file to program and watches the files; 1.
    int RunExternalProgram(const CString& program, const ImageItemList& items);
    void EditChosen();
    void EditItems(CImageItem* item);
    // written: the file's last-write time when it was handed over (0: now), so that a write
    // of the outside program before the watch was open still counts as a change.
    void StartFileWatcher(const std::wstring& path, CImageItem* item, HANDLE process,
                          unsigned long long written = 0);
    size_t GetWatcherCount() const { return m_watchers.size(); }
    size_t GetPendingReloadCount() const { return m_pendingReloads.size(); }
    // The question about changed files, as an activation asks it.
    void AskForPendingReloads();

    // left, top, width, height of the last capture frame.
    int m_lastFrameRect[4];
    bool m_ownDrag = false;
    bool m_reordered = false;
    int m_dropPosition = -1;
    bool m_menuFromPreview = false;

protected:
    wxSize DoGetBestSize() const override;

private:
    // The application's help controller of the moment; null before it is made or without one.
    CHelpController* HelpController() const;
    wxWindow* Find(const char* name) const;
    wxBitmapDropDownControl* FindDropDown(const char* name) const;
    void EnableButton(const char* name, bool enable);
    void UpdateCountLabel();
    void UpdateNavigation();
    void InstallAccelerators(bool active);
    void RunCapture(int kind, const wchar_t* option, int item);
    // The ruler button: shows the screen ruler when it is hidden, hides it when it shows.
    void ToggleScreenRuler();
    void NotAvailable(const wxString& command);
    // Runs the command on captures of a button, accelerator or menu id; false for another id.
    bool RunCaptureItemCommand(int id);

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent&) {}
    void OnShow(wxShowEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnInitDialog(wxInitDialogEvent& event);
    void OnExpand(wxCommandEvent& event);
    void OnCaptionCommand(wxCommandEvent& event);
    void OnCaptureButton(wxCommandEvent& event);
    void OnSelectionChanged(wxCommandEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnContextMenu(wxCommandEvent& event);
    void OnPreviewDoubleClick(wxCommandEvent& event);
    void OnEditedFileChanged(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void RemoveWatcher(FileWatchRecord* record);
    void StopWatchers();
    // The window procedure of the window's handle, for the mail thread's report.
    static LRESULT MailReportProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    CCaptureToolApp& m_app;
    CImageCache& m_collection;
    wxPanelToolBar* m_toolbar = nullptr;
    wxVarnelPreview* m_preview = nullptr;
    wxSize m_previewSize;
    wxVarnelThumbnailsWithBorder* m_filmStrip = nullptr;
    wxSize m_filmStripSize;
    bool m_expanded = true;
    bool m_largeButtons = false;
    std::vector<wxString> m_captureButtonNames;
    std::vector<wxString> m_outputButtonNames;
    CCustomCaptionState m_captionState;
    wxColourDialog* m_colourDialog = nullptr;
    bool m_opening = false;
    int m_handOverHolds = 0;
    std::vector<std::wstring> m_heldHandOvers;
    // The screen ruler, made at the first use of the ruler button and kept for the run.
    std::unique_ptr<CScreenRuler> m_screenRuler;
    std::vector<std::unique_ptr<FileWatchRecord>> m_watchers;
    // Changed files by capture, in the order they changed (one entry per capture).
    std::vector<std::pair<CImageItem*, std::wstring>> m_pendingReloads;
    std::map<int, CString> m_addinPrograms;
    wxString m_lastDragIcon;
    // The handle's procedure before MailReportProc took over, once it has.
    bool m_mailReportInstalled = false;
    LRESULT (*m_previousProc)(HWND, UINT, WPARAM, LPARAM) = nullptr;
};
