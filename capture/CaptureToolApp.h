// CCaptureToolApp: the main program's application object. It owns everything that lives for
// the whole run — the options, the wx-side translation manager, the captured-image
// collection, the hidden main window, the toolbar, the options dialog and the help — makes
// them in InitInstance in a fixed order and takes them down in ExitInstance.
//
// Start-up (InitInstance), in order: wxWidgets (the X11 backend), the translation manager,
// the command line (an unknown switch or argument ends the start with a message and exit
// code 2), the options (a CLWUException ends the start with its text), the framework and its
// data files, the "-i" files (those that are not images are named in a message and left
// out), the single-instance test (a second start hands over and ends), the image editors and
// day-old temporary files, the language (also handed to the translation manager), the
// support sheet ("Info": then the start ends), the first run ("NeedConfig" or "Config"), the
// collection from "ImageCache.bin" (first brought over from the data
// folder where older versions kept it, CollectionMove.h; a damaged file set aside is named in
// a box; a file that is there but cannot be read is named in a box and, as after a failed
// move, neither loaded nor written in this run), its saver (written again after each change,
// CollectionSaver.h), the "-i" files (through the toolbar, made for them), the hidden window
// "SnapcrestShellIconWND" with the icon, the hot keys, the help, the log file. The start
// succeeds when the hidden window was made. What nobody sees yet, the hidden toolbar and then
// the options dialog, is made in the loop's first idle turns after that, or at once when
// something needs it first (a click on the icon, a hot key, a capture, a hand-over, a box it
// owns).
//
// Shutdown (ExitInstance): every step runs in a guard of its own, so that one that fails
// (an options file that cannot be written, say) never keeps the collection from being saved.
// The collection is saved only when it was loaded at this start, so a start that ended
// early never overwrites "ImageCache.bin". A file of the collection that cannot be written (a
// picture or the collection file: a full disk, a read-only folder) is said in one box per run,
// with the folder and the reason, and on standard error once per reason.
//
// Second start (ActivateRunningInstance): up to 8 tries a second apart for the hidden window
// of the running instance; when found, it gets the tray double click (toolbar in front; when
// neither post is taken and there are no files to hand over, the start ends with the message
// that the instance does not answer, exit code 1) and,
// from InitInstance, the "-i" files in the hand-over block (HandOverBlock.h), sent with a
// 10 s limit. When no window answers the tries and another process still holds the
// single-instance mutex, the start waits while that process lives (up to kHolderWaitSeconds
// more) and never runs a second collection beside it; it ends with a message (exit code 1)
// when the holder neither answers nor ends. When the holder has ended, the start goes on as
// the first instance. A hand-over that the running instance does not take within the limit
// ends the start with a message (exit code 1), the collection untouched.
//
// One object per process (GetCaptureToolApp); GUI thread only.
#pragma once

#include "capture/CaptureEngine.h"
#include "capture/CaptureWindows.h"
#include "capture/CollectionSaver.h"
#include "capture/ImageCache.h"
#include "capture/ShellIconWnd.h"

#include "framework/HotKeyStore.h"
#include "framework/LWApp.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

class CCaptureToolOptions;
class CHelpController;
class SnapcrestLocaleManager;

// A global hot key: its id (a global atom named after the key), virtual key and MOD_ flags;
// a virtual key of 0 means no hot key.
struct HotKeyRecord
{
    ATOM id = 0;
    UINT virtualKey = 0;
    UINT modifiers = 0;

    // Keeps both; with virtual key 0 TRUE and nothing registered, else RegisterHotKey for
    // window (null: the thread).
    BOOL Register(HWND window, UINT newModifiers, UINT newVirtualKey);
};

// The names of the seven hot keys (their atoms and options), in the order of the records.
inline constexpr const wchar_t* kHotKeyNames[7] = {
    L"CaptureKey",       L"FullScreenCaptureKey", L"WindowCaptureKey", L"TextCaptureKey",
    L"RegionCaptureKey", L"ResizeApplicationKey", L"ColorCaptureKey"};

// The capture commands that the hot keys start, in the order of the records after the
// toolbar's key.
enum class CaptureCommand
{
    FullScreen,
    Window,
    Text,
    Rectangle,
    ResizeApplication,
    Color,
};

// The help file opened with the desktop's opener (xdg-open): there is no help viewer of our own.
class CHelpController
{
public:
    void Initialize(const CString& file) { m_file = file; }
    // FALSE when the opener could not be started.
    BOOL DisplayContents();
    // The topic of a context id: the page "topic<id>.htm" beside the help file, else the help
    // file itself. FALSE without a help file or when the opener could not be started.
    BOOL DisplaySection(int contextId);
    const CString& GetFile() const { return m_file; }

private:
    BOOL OpenHelpPage(const std::wstring& page);
    CString m_file;
};

class CCaptureToolApp : public CLWApp, public IHotKeyStore
{
public:
    static constexpr int kActivationTries = 8;
    static constexpr DWORD kActivationWaitMs = 1000;
    static constexpr int kHolderWaitSeconds = 30;
    static constexpr DWORD kHandOverTimeoutMs = 10000;
    static constexpr int kRestartResult = 1000;
    static constexpr int kCancelResult = 5101;

    explicit CCaptureToolApp(CaptureWindowFactory windows);
    ~CCaptureToolApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    CString GetProductName(bool runTogether) override;
    CString GetCompanyFolderName() override;
    CString GetMutexName() override;
    CString GetDefaultProductURL() override;
    CString GetDefaultSupportEmail() override;
    // TRUE: the start runs the base's check itself.
    bool CheckDataFiles() override;
    void ShowAboutBox() override;
    // True when the start goes on as the first instance.
    bool ActivateRunningInstance() override;
    bool InitAppData() override;

    // Shows (and with activate brings to the front) or hides the toolbar; TRUE when its
    // visibility changed.
    BOOL ShowToolbar(bool activate);
    void EnableToolbarToolTips(bool enable);
    void ShowNotificationIcon(bool show);
    int ShowOptionsDialog();
    void ReloadImageEditors();
    bool ReadAndResetFirstRunFlag(bool reset);
    bool ApplyFirstRunCopy();
    // The seven hot keys ("CaptureKey", "FullScreenCaptureKey", "ColorCaptureKey",
    // "WindowCaptureKey", "TextCaptureKey" only with the OCR library, "RegionCaptureKey",
    // "ResizeApplicationKey", in this order) from the options' "HotKeys" list, registered for
    // the hidden window. A text that does not parse leaves its record as it was; a key that
    // cannot be registered is named in a box (its failure text item) when showMessages.
    // Callers that run a modal dialog unregister before it and register again after it
    // without messages. Both TRUE.
    BOOL RegisterHotKeys(bool showMessages);
    BOOL UnregisterHotKeys();
    // WM_HOTKEY: with the about box open, brings it to the front; else runs the command of
    // the key's record (the toolbar, or a capture command), or beeps for an id of none. The
    // notification-area icon is taken away meanwhile.
    void OnHotKey(WPARAM id, LPARAM keys);
    // The "Value" of the first entry of the one "HotKeys" element whose "Name" is name; empty
    // when there is none (or no such element, or several).
    CString ReadHotKey(LPCWSTR name) override;
    // Sets that entry's "Value"; nothing when it is missing. TRUE.
    BOOL WriteHotKey(LPCWSTR name, LPCWSTR text) override;
    // Runs the engine's command (CCaptureEngine); the engine refuses a second one while one runs.
    virtual void RunCaptureCommand(CaptureCommand command);

    CImageCache& GetImageCache() { return m_imageCache; }
    // Writes the collection file now, after a write in flight (the exit, the session's end);
    // nothing when the collection was not loaded at this start.
    void SaveCollection();
    CCaptureEngine& GetCaptureEngine() { return m_captureEngine; }
    CCaptureToolOptions* GetOptions() const;
    // The toolbar, hidden; made on first need once the start has come so far (the loop makes
    // it anyway in its first idle time). Null when the program has none, and during the exit.
    IToolBarWindow* GetToolBar();
    // The toolbar when it is made, never making it (the loop's message hook).
    IToolBarWindow* GetToolBarIfMade() const { return m_pToolBar; }
    // Null before the start made it and after the exit deleted it.
    CHelpController* GetHelpController() const { return m_pHelpController; }
    CShellIconWND& GetShellIconWnd() { return m_shellIconWnd; }

protected:
    // Says why the start ends, on standard error and in a box owned by the toolbar.
    void ReportStartError(const CString& text);

    DECLARE_MESSAGE_MAP()

private:
    // Checks the switches; FALSE (after the message) when one is unknown.
    bool CheckCommandLine();
    // Step 7: the "-i" files, each an image.
    void CollectCommandLineFiles();
    // The files to the running instance, as many whole paths as its block holds; the others
    // are named (ReportStartError). False, said, when it did not take them.
    bool HandOverFiles();
    // The engine's collection, toolbar, hot keys and translator, the application's own; its
    // options follow when they are read.
    void GiveEngineContext();
    // The collection brought over, loaded and given its saver (step 14).
    void LoadCollection();
    void SayWriteFailure(const CString& folder, DWORD error);
    // A warning box, shown once the loop runs.
    void SayFromTheLoop(const CString& text);
    // The options dialog (made with the toolbar as parent on first need); null: none.
    IOptionsDialog* GetOptionsDialog();
    // The toolbar, then at the next turn of the loop the options dialog, unless they are made.
    // The options dialog's hot-key fields try their combinations as they are made, and keep
    // those they get: while a command's dialog has the program's keys given up (a loop inside
    // it runs this), the dialog waits until they are registered again.
    void MakeHiddenWindows();
    // MakeHiddenWindows at the next turn of the loop, when it has waited for the hot keys.
    void ResumeHiddenWindows();

    CaptureWindowFactory m_windows;
    HotKeyRecord m_hotKeys[7];
    CWnd* m_pOpenModalWindow = nullptr;
    IToolBarWindow* m_pToolBar = nullptr;
    CImageCache m_imageCache;
    CCaptureEngine m_captureEngine;
    bool m_bImageCacheLoaded = false;
    std::unique_ptr<CCollectionSaver> m_pCollectionSaver;
    bool m_bWriteFailureSaid = false;
    // The write failures' codes already logged on stderr.
    std::set<DWORD> m_writeFailuresLogged;
    IOptionsDialog* m_pOptionsDialog = nullptr;
    // The start has come as far as the toolbar, and the exit has not begun; false while one is
    // being made.
    bool m_bMayMakeWindows = false;
    bool m_bOptionsDialogMade = false;
    // The program's hot keys are registered (RegisterHotKeys), not given up for a dialog.
    bool m_bHotKeysRegistered = false;
    // MakeHiddenWindows came while they were given up: RegisterHotKeys calls it again.
    bool m_bHiddenWindowsWait = false;
    CHelpController* m_pHelpController = nullptr;
    SnapcrestLocaleManager* m_pLocaleManager = nullptr;
    CShellIconWND m_shellIconWnd;
    // Icon 128, the hidden main window's large and small icon; freed after the window.
    HICON m_hMainIcon = nullptr;

    std::wstring m_handOverText;
    // A running instance's window was found by the single-instance test.
    bool m_bRunningInstanceFound = false;
    bool m_bWxStarted = false;
    // The exit code when the start ended on an error (0: none).
    int m_startErrorCode = 0;
};

// The application object, or nullptr when there is none.
CCaptureToolApp* GetCaptureToolApp();
