#include "capture/CaptureToolApp.h"

#include "capture/CaptureToolOptions.h"
#include "capture/CollectionMove.h"
#include "capture/CommandLineFiles.h"
#include "capture/CxImageEx.h"
#include "capture/DataFolder.h"
#include "capture/ErrorReason.h"
#include "capture/HandOverBlock.h"
#include "capture/ProductName.h"
#include "capture/SnapcrestLocaleManager.h"
#include "capture/ToolBarShow.h"

#include "framework/AppFolders.h"
#include "framework/LWUException.h"
#include "framework/Registry.h"

#include "platform/win32/display/AccessibilityBridge.h"
#include "platform/win32/display/HotKey.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/display/WxEntry.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/CommandLineText.h"
#include "platform/win32/headless/FileFind.h"
#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Mutex.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Process.h"
#include "platform/win32/headless/Shell.h"
#include "platform/win32/headless/TextConv.h"
#include "platform/win32/headless/Time.h"
#include "platform/win32/headless/WinFormat.h"

#include <cstdio>
#include <utility>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace
{
constexpr UINT ID_HELP = 57670;
constexpr const wchar_t* kAutostartPath = L"//ToolOptions/ProgramOptions/AddProgrammToStartup";
// The switches the program knows, and "unknown", under which the arguments before any switch
// are kept.
constexpr const wchar_t* kKnownSwitches[] = {L"i", L"Config", L"Info", L"help",
                                             L"h", L"?",      L"log",  L"Verbose"};
constexpr const wchar_t* kNotAnswering =
    L"Snapcrest is already running but does not answer. Close it, then start Snapcrest again.";
constexpr const wchar_t* kUsage =
    L"Usage: snapcrest [-i image files...] [-Config] [-Info] [-log [file]] [-Verbose]";

template <class Step> void Guarded(Step step)
{
    try
    {
        step();
    }
    catch (...)
    {
        // The program's end: each step runs whatever the one before it threw.
        snap::LogCaughtException(L"Exit step");
    }
}
} // namespace

BEGIN_MESSAGE_MAP(CCaptureToolApp, CLWApp)
ON_THREAD_MESSAGE(WM_HOTKEY, &CCaptureToolApp::OnHotKey)
END_MESSAGE_MAP()

CCaptureToolApp* GetCaptureToolApp()
{
    return dynamic_cast<CCaptureToolApp*>(AfxGetApp());
}

BOOL CHelpController::DisplayContents()
{
    return OpenHelpPage(m_file.str());
}

BOOL CHelpController::DisplaySection(int contextId)
{
    if (m_file.IsEmpty() || GetFileAttributesW(m_file) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    const std::wstring file = m_file.str();
    const size_t slash = file.find_last_of(L'/');
    const std::wstring topic = file.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + L"topic" +
                               std::to_wstring(contextId) + L".htm";
    return OpenHelpPage(GetFileAttributesW(topic.c_str()) == INVALID_FILE_ATTRIBUTES ? file : topic);
}

BOOL CHelpController::OpenHelpPage(const std::wstring& page)
{
    if (page.empty())
        return FALSE;
    // The desktop's opener shows the page; it is not waited for.
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.lpVerb = L"open";
    info.lpFile = page.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info);
}

CCaptureToolApp::CCaptureToolApp(CaptureWindowFactory windows)
    : CLWApp(kSnapcrestProductName), m_windows(std::move(windows)), m_shellIconWnd(*this)
{
    for (int i = 0; i < 7; ++i)
        m_hotKeys[i].id = GlobalAddAtomW(kHotKeyNames[i]);
    GiveEngineContext();
}

CCaptureToolApp::~CCaptureToolApp()
{
    m_shellIconWnd.DestroyWindow();
    if (m_hMainIcon)
        DestroyIcon(m_hMainIcon);
    for (int i = 6; i >= 0; --i)
    {
        if (m_hotKeys[i].virtualKey)
            UnregisterHotKey(SafeHwnd(m_pMainWnd), m_hotKeys[i].id);
        if (m_hotKeys[i].id)
            GlobalDeleteAtom(m_hotKeys[i].id);
    }
}

CCaptureToolOptions* CCaptureToolApp::GetOptions() const
{
    return static_cast<CCaptureToolOptions*>(m_pOptions);
}

CString CCaptureToolApp::GetProductName(bool)
{
    return kSnapcrestProductName;
}

CString CCaptureToolApp::GetCompanyFolderName()
{
    return kSnapcrestCompanyWord;
}

CString CCaptureToolApp::GetMutexName()
{
    return GetProductName(true);
}

CString CCaptureToolApp::GetDefaultProductURL()
{
    return L"https://snapcrest.example.org/";
}

CString CCaptureToolApp::GetDefaultSupportEmail()
{
    return L"support@snapcrest.example.org";
}

bool CCaptureToolApp::CheckDataFiles()
{
    return true;
}

void CCaptureToolApp::ReportStartError(const CString& text)
{
    std::fprintf(stderr, "snapcrest: %s\n", snap::Utf8FromWide(text.str()).c_str());
    MessageBoxW(m_pToolBar ? m_pToolBar->GetHandle() : nullptr, text, GetProductName(false),
                MB_OK | MB_ICONWARNING);
}

bool CCaptureToolApp::CheckCommandLine()
{
    CString unknown;
    for (const auto& [name, values] : m_cmdInfo.GetSwitches())
    {
        bool known = false;
        for (const wchar_t* candidate : kKnownSwitches)
            known = known || name.CompareNoCase(candidate) == 0;
        if (name == L"unknown")
        {
            for (const CString& value : values)
                unknown += L"\n  " + value;
        }
        else if (!known)
            unknown += L"\n  -" + name;
    }
    if (unknown.IsEmpty())
        return true;
    ReportStartError(L"Snapcrest does not know these arguments:" + unknown + L"\n" + kUsage);
    m_startErrorCode = 2;
    return false;
}

void CCaptureToolApp::CollectCommandLineFiles()
{
    const CSNCommandLineInfo::ValueList* values = m_cmdInfo.FindSwitch(L"i");
    if (!values)
        return;
    std::vector<FileListEntry> files;
    CString missing;
    for (const CString& value : *values)
        // A pattern that matches nothing is no error: the shell extension hands over one for
        // each image type of a folder.
        if (!ExpandCommandLineFiles(value, files) && value.str().find_first_of(L"*?") == std::wstring::npos)
            missing += L"\n  " + value;
    std::vector<std::wstring> images;
    CString rejected;
    for (const FileListEntry& file : files)
    {
        if (GetImageTypeOfFile(file.path) != -1)
            images.push_back(file.path.str());
        else
            rejected += L"\n  " + file.path;
    }
    m_handOverText = BuildHandOverText(images);
    CString report;
    if (!missing.IsEmpty())
        report = L"No file was found for these names; they are left out:" + missing;
    if (!rejected.IsEmpty())
        report += CString(report.IsEmpty() ? L"" : L"\n") +
                  L"These files are not images that Snapcrest can open; they are left out:" + rejected;
    if (!report.IsEmpty())
        ReportStartError(report);
}

BOOL CCaptureToolApp::InitInstance()
{
    // OLE has nothing to set up here: the COM stand-in needs no initialisation.
    // The accessibility bridge starts once the icon is docked, or with a box shown before.
    snap::HoldAccessibilityBridge();
    m_bWxStarted = wxEntryStart(m_hInstance, nullptr, nullptr, SW_SHOWNORMAL) && wxTheApp;
    if (!m_bWxStarted)
    {
        std::fprintf(stderr, "snapcrest: cannot start the user interface: no X display could be opened "
                             "(is DISPLAY set?)\n");
        m_startErrorCode = 1;
        return FALSE;
    }
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxTheApp->OnInit();
    // A log-out during the start (a box of it open, the "-i" pictures being read) waits for
    // the loop, which ends at once and saves what the start took in, rather than kill it.
    snap::WatchSessionEnd();

    m_pLocaleManager = new SnapcrestLocaleManager;
    SetGlobalLocaleManager(m_pLocaleManager);

    ParseCommandLine(m_cmdInfo);
    if (!CheckCommandLine())
        return FALSE;

    try
    {
        m_pOptions = new CCaptureToolOptions(true);
    }
    catch (const CLWUException& error)
    {
        ReportStartError(error.GetErrorMessage());
        m_startErrorCode = 1;
        return FALSE;
    }
    if (!m_pOptions->GetLoadWarning().IsEmpty())
        MessageBoxW(nullptr, m_pOptions->GetLoadWarning(), kProductFolderName, MB_OK | MB_ICONWARNING);
    m_captureEngine.SetOptions(GetOptions());

    if (!CLWApp::InitInstance() || !CLWApp::CheckDataFiles())
        return FALSE;

    CollectCommandLineFiles();

    if (!CheckSingleInstance())
    {
        if (m_bRunningInstanceFound && !m_handOverText.empty())
            HandOverFiles();
        return FALSE;
    }

    if (!InitLanguage())
        return FALSE;
    m_pLocaleManager->SetUILanguageName(wxString(GetUILanguageName(false).GetString()));

    if (ShowSupportSheetOnRequest())
        return FALSE;

    if (ReadAndResetFirstRunFlag(false) || m_cmdInfo.m_nResetLanguage)
    {
        if (!ApplyFirstRunCopy())
            return FALSE;
        ReadAndResetFirstRunFlag(true);
    }

    // The toolbar is hidden until it is asked for: it is made on first need, or in the loop's
    // first idle time after the icon is docked (MakeHiddenWindows).
    m_bMayMakeWindows = true;

    // The icon docks once nothing can end the start any more, and first: the tray shows it
    // while the editors are looked up and the collection loads. Nothing the window answers
    // reaches it before the loop runs, once the collection is in.
    const RECT none{};
    const BOOL created = m_shellIconWnd.CreateEx(0, AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW),
                                                 GetProductName(true) + L"ShellIconWND", 0, none, nullptr, 0);
    if (created)
    {
        m_pMainWnd = &m_shellIconWnd;
        m_hMainIcon = static_cast<HICON>(
            LoadImageW(AfxGetInstanceHandle(), MAKEINTRESOURCEW(128), IMAGE_ICON, 0, 0, 0));
        m_shellIconWnd.SetIcon(m_hMainIcon, TRUE);
        m_shellIconWnd.SetIcon(m_hMainIcon, FALSE);
    }
    // Before any window of ours can show: the tray embeds the icon meanwhile.
    snap::StartAccessibilityBridge();

    ReloadImageEditors();
    CleanTempFolders(false);
    LoadCollection();

    if (!m_handOverText.empty())
        if (IToolBarWindow* toolbar = GetToolBar())
            toolbar->OpenImageFiles(m_handOverText.c_str());

    // The hot keys come before the options dialog, whose hot-key fields try their own
    // combinations while they are made: the program's keys must not meet them.
    if (created)
        RegisterHotKeys(true);
    m_pHelpController = new CHelpController;
    m_pHelpController->Initialize(GetHelpFileName());

    OpenLogFile();
    // What nobody sees yet is made once the loop has nothing else to do: the icon, hot keys
    // and hidden window answer first.
    if (created && wxTheApp)
        wxTheApp->CallAfter([this] { MakeHiddenWindows(); });
    return created;
}

IToolBarWindow* CCaptureToolApp::GetToolBar()
{
    if (!m_pToolBar && m_bMayMakeWindows && m_windows.createToolBar)
    {
        m_bMayMakeWindows = false;
        m_pToolBar = m_windows.createToolBar(*this);
        if (m_pToolBar)
            m_pToolBar->Show(false);
        m_bMayMakeWindows = true;
    }
    return m_pToolBar;
}

IOptionsDialog* CCaptureToolApp::GetOptionsDialog()
{
    if (!m_pOptionsDialog && !m_bOptionsDialogMade && m_bMayMakeWindows && m_windows.createOptionsDialog)
    {
        IToolBarWindow* parent = GetToolBar();
        m_bOptionsDialogMade = true;
        m_pOptionsDialog = m_windows.createOptionsDialog(*this, parent);
    }
    return m_pOptionsDialog;
}

void CCaptureToolApp::MakeHiddenWindows()
{
    // One a turn of the loop, so that what comes meanwhile (a click, a hot key, the tray's
    // exposure of the icon) waits for one of them only.
    if (!m_pToolBar)
    {
        GetToolBar();
        if (wxTheApp && m_bMayMakeWindows)
            wxTheApp->CallAfter([this] { MakeHiddenWindows(); });
        return;
    }
    if (!m_bHotKeysRegistered)
    {
        m_bHiddenWindowsWait = true;
        return;
    }
    GetOptionsDialog();
}

void CCaptureToolApp::ResumeHiddenWindows()
{
    if (std::exchange(m_bHiddenWindowsWait, false) && wxTheApp && m_bMayMakeWindows)
        wxTheApp->CallAfter([this] { MakeHiddenWindows(); });
}

int CCaptureToolApp::ExitInstance()
{
    int code = 0;
    m_bMayMakeWindows = false;
    Guarded([&] { ReleaseResources(); });
    Guarded([&] { UnregisterHotKeys(); });
    Guarded([&] { m_shellIconWnd.DestroyWindow(); });
    Guarded([&] { ResetLogPath(); });
    Guarded(
        [&]
        {
            delete m_pOptionsDialog;
            m_pOptionsDialog = nullptr;
        });
    Guarded(
        [&]
        {
            delete m_pHelpController;
            m_pHelpController = nullptr;
        });
    Guarded(
        [&]
        {
            if (m_pOptions)
                m_pOptions->Save();
        });
    Guarded(
        [&]
        {
            m_imageCache.SetOptions(nullptr);
            m_captureEngine.SetOptions(nullptr);
            delete m_pOptions;
            m_pOptions = nullptr;
        });
    Guarded(
        [&]
        {
            // The event loop runs no more: what the worker fails from now on, the save tells.
            m_imageCache.SetMainThreadPost(nullptr);
            SaveCollection();
            m_pCollectionSaver.reset();
        });
    Guarded(
        [&]
        {
            if (m_pToolBar)
                m_pToolBar->Destroy();
        });
    Guarded(
        [&]
        {
            delete m_pToolBar;
            m_pToolBar = nullptr;
        });
    Guarded(
        [&]
        {
            if (m_pLocaleManager)
            {
                SetGlobalLocaleManager(nullptr);
                delete m_pLocaleManager;
                m_pLocaleManager = nullptr;
            }
        });
    if (m_bWxStarted)
    {
        Guarded([&] { wxTheApp->OnExit(); });
        Guarded([&] { wxEntryCleanup(); });
        m_bWxStarted = false;
    }
    Guarded([&] { code = CLWApp::ExitInstance(); });
    Guarded([&] { RestartIfRequested(); });
    return m_startErrorCode ? m_startErrorCode : code;
}

void CCaptureToolApp::GiveEngineContext()
{
    CaptureEngineContext context;
    context.collection = &m_imageCache;
    context.toolbar = [this] { return GetToolBar(); };
    context.hotKeys = [this](bool registered) { registered ? RegisterHotKeys(false) : UnregisterHotKeys(); };
    context.languages = [this] { return GetLanguageManager(); };
    context.productName = CCaptureToolApp::GetProductName(false);
    m_captureEngine.SetContext(std::move(context));
}

void CCaptureToolApp::LoadCollection()
{
    m_imageCache.SetOptions(dynamic_cast<CCaptureToolOptions*>(m_pOptions));
    m_imageCache.SetWriteFailureHandler([this](const CString& folder, DWORD error)
                                        { SayWriteFailure(folder, error); });
    m_imageCache.SetMainThreadPost([](std::function<void()> job) { wxTheApp->CallAfter(std::move(job)); });
    if (!MoveCollectionFromDataFolder(GetCaptureDataFolder(), m_imageCache.GetFolder()))
    {
        // What did not move is still in the old folder, its pictures partly in the new one: this
        // run neither reads nor writes the collection file, so the next start moves the rest.
        m_imageCache.ReportWriteFailure(GetLastError());
        m_imageCache.KeepUnownedSlots(0);
        return;
    }
    m_imageCache.Load();
    if (const DWORD error = m_imageCache.GetReadError())
    {
        // As after a failed move: this run writes no collection file over the one that is there.
        SayFromTheLoop(CString(
            snap::FormatWin(L"The collection file %s cannot be read: %s. Snapcrest leaves it as it is and "
                            L"keeps no collection in this run: captures made now may be lost when "
                            L"Snapcrest ends.",
                            m_imageCache.GetFilePath().GetString(), snap::ErrorReason(error).GetString())
                .c_str()));
        return;
    }
    m_bImageCacheLoaded = true;
    m_pCollectionSaver = std::make_unique<CCollectionSaver>(m_imageCache);
    if (!m_imageCache.GetSetAsideFile().IsEmpty())
        SayFromTheLoop(
            CString(snap::FormatWin(L"The collection file could not be read to its end. It was kept as "
                                    L"%s, with the pictures of the captures that could not be read "
                                    L"beside it; the captures read before the damage are in the "
                                    L"collection.",
                                    m_imageCache.GetSetAsideFile().GetString())
                        .c_str()));
}

void CCaptureToolApp::SayFromTheLoop(const CString& text)
{
    const CString caption = GetProductName(false);
    // From the loop: the start goes on (a second start finds the window), and a failure that
    // comes in the middle of a capture is said after it. The toolbar owns the box.
    const auto say = [this, text, caption]
    {
        IToolBarWindow* toolbar = GetToolBar();
        MessageBoxW(toolbar ? toolbar->GetHandle() : nullptr, text, caption, MB_OK | MB_ICONWARNING);
    };
    if (wxTheApp)
        wxTheApp->CallAfter(say);
    else
        say();
}

void CCaptureToolApp::SaveCollection()
{
    if (!m_bImageCacheLoaded)
        return;
    if (m_pCollectionSaver)
        m_pCollectionSaver->Finish();
    else
        m_imageCache.Save();
}

void CCaptureToolApp::SayWriteFailure(const CString& folder, DWORD error)
{
    // Writes that keep failing are tried again and again: each reason is logged once.
    if (m_writeFailuresLogged.insert(error).second)
        std::fprintf(stderr, "snapcrest: a file of the collection could not be written in %s (error %lu)\n",
                     snap::Utf8FromWide(folder.str()).c_str(), static_cast<unsigned long>(error));
    if (m_bWriteFailureSaid)
        return;
    m_bWriteFailureSaid = true;
    const CString because = snap::ErrorReason(error);
    CString where =
        folder.IsEmpty() ? CString(snap::JoinPath(snap::GetUserDataFolder(), L"snapcrest").c_str()) : folder;
    where.TrimRight(L'/');
    const CString text(snap::FormatWin(L"Snapcrest cannot keep its captures in %s: %s. Captures made now "
                                       L"may be lost when Snapcrest ends; free some space or make the "
                                       L"folder writable.",
                                       where.GetString(), because.GetString())
                           .c_str());
    SayFromTheLoop(text);
}

bool CCaptureToolApp::ActivateRunningInstance()
{
    const CString title = GetProductName(true) + L"ShellIconWND";
    bool unanswered = false;
    // True when the running instance's window was found and either took a post, or has files
    // to be handed over, whose own road says when it does not take them.
    const auto takeOver = [&]() -> bool
    {
        const HWND window = FindWindowW(nullptr, title);
        if (!window)
            return false;
        const BOOL down = PostMessageW(window, kTrayCallbackMessage, kTrayIconId, WM_LBUTTONDBLCLK);
        const BOOL up = PostMessageW(window, kTrayCallbackMessage, kTrayIconId, WM_LBUTTONUP);
        if (!down && !up && m_handOverText.empty())
        {
            unanswered = true;
            return true;
        }
        m_bRunningInstanceFound = true;
        return true;
    };
    const auto tookOver = [&]
    {
        if (unanswered)
        {
            ReportStartError(kNotAnswering);
            m_startErrorCode = 1;
        }
        return false;
    };
    for (int i = 0; i < kActivationTries; ++i)
    {
        if (takeOver())
            return tookOver();
        Sleep(kActivationWaitMs);
    }
    // Whoever holds the mutex owns the collection: this start never runs a second one beside it.
    for (int i = 0; i < kHolderWaitSeconds; ++i)
    {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, GetMutexName());
        if (mutex && GetLastError() != ERROR_ALREADY_EXISTS)
        {
            m_hInstanceMutex = mutex;
            return true;
        }
        if (mutex)
            CloseHandle(mutex);
        if (takeOver())
            return tookOver();
        Sleep(kActivationWaitMs);
    }
    ReportStartError(kNotAnswering);
    m_startErrorCode = 1;
    return false;
}

bool CCaptureToolApp::HandOverFiles()
{
    const HWND window = FindWindowW(nullptr, GetProductName(true) + L"ShellIconWND");
    if (!window)
        return false;
    std::vector<std::wstring> leftOut;
    std::vector<BYTE> block = BuildHandOverBlock(m_handOverText, &leftOut);
    COPYDATASTRUCT data{0, kHandOverBlockSize, block.data()};
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(window, WM_COPYDATA, kHandOverMarker, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG, kHandOverTimeoutMs, &result))
    {
        if (!leftOut.empty())
        {
            CString names;
            for (const std::wstring& path : leftOut)
                names += L"\n  " + CString(path.c_str());
            ReportStartError(
                L"These files did not fit into the list handed to the running Snapcrest; they are "
                L"left out:" +
                names);
        }
        return true;
    }
    ReportStartError(
        L"Snapcrest is running but did not take the image files within 10 seconds; they were not "
        L"added.");
    m_startErrorCode = 1;
    return false;
}

BOOL CCaptureToolApp::ShowToolbar(bool activate)
{
    IToolBarWindow* toolbar = GetToolBar();
    return toolbar && snap::ShowToolBarWindow(*toolbar, activate) ? TRUE : FALSE;
}

void CCaptureToolApp::EnableToolbarToolTips(bool enable)
{
    if (IToolBarWindow* toolbar = GetToolBar())
        toolbar->EnableToolTips(enable);
}

void CCaptureToolApp::ShowNotificationIcon(bool show)
{
    if (show)
        m_shellIconWnd.AddIcon();
    else
        m_shellIconWnd.RemoveIcon();
}

int CCaptureToolApp::ShowOptionsDialog()
{
    int result = kCancelResult;
    // Made, when it is not yet, while the program's keys are registered, as at the start: its
    // hot-key fields try their combinations meanwhile.
    IOptionsDialog* dialog = nullptr;
    try
    {
        dialog = GetOptionsDialog();
    }
    catch (...)
    {
        // A dialog that cannot be made is said below, as one whose layout is missing.
        snap::LogCaughtException(L"Options dialog");
    }
    const bool iconWasShown = m_shellIconWnd.IsIconShown();
    ShowNotificationIcon(false);
    UnregisterHotKeys();
    try
    {
        const std::wstring missing = dialog ? dialog->GetMissingLayout() : std::wstring();
        if (!dialog || !missing.empty())
        {
            // A dialog without its layout would show empty pages and save nothing: say which
            // file is wanting instead.
            const std::wstring text = missing.empty()
                                          ? std::wstring(L"The options dialog is not available.")
                                          : L"The options dialog cannot be shown: its layout file \"" +
                                                missing + L"\" is missing or cannot be read.";
            MessageBoxW(m_pToolBar ? m_pToolBar->GetHandle() : nullptr, text.c_str(), GetProductName(false),
                        MB_OK | MB_ICONERROR);
            result = 0;
        }
        else
        {
            const CString before =
                m_pOptions ? OptionText(m_pOptions->GetAttribute(kAutostartPath, L"Value")) : L"";
            result = dialog->ShowModal();
            if (result == kRestartResult)
            {
                SetRestartRequested(true);
                PostQuitMessage(0);
            }
            const CString after =
                m_pOptions ? OptionText(m_pOptions->GetAttribute(kAutostartPath, L"Value")) : L"";
            if (before.str() != after.str())
                SetAutoStart();
        }
    }
    catch (...)
    {
        // The command's top: the hot keys and the icon come back whatever the dialog threw.
        snap::LogCaughtException(L"Options dialog");
    }
    m_pOpenModalWindow = nullptr;
    RegisterHotKeys(false);
    if (iconWasShown)
        ShowNotificationIcon(true);
    return result;
}

void CCaptureToolApp::ShowAboutBox()
{
    m_pOpenModalWindow = m_pMainWnd;
    CLWApp::ShowAboutBox();
    m_pOpenModalWindow = nullptr;
}

void CCaptureToolApp::ReloadImageEditors()
{
    try
    {
        if (GetOptions())
            GetOptions()->ReadImageEditors();
    }
    catch (const std::exception&)
    {
        // Options the DOM cannot read leave the editors as they were.
        snap::LogCaughtException(L"Image editors");
    }
}

bool CCaptureToolApp::InitAppData()
{
    const bool result = CLWApp::InitAppData();
    if (m_pOptions)
    {
        if (GetSystemMetrics(SM_CXSCREEN) <= 800 || GetSystemMetrics(SM_CYSCREEN) <= 600)
        {
            _variant_t one;
            one.vt = VT_INT;
            one.intVal = 1;
            m_pOptions->SetAttribute(L"//ToolOptions/ProgramOptions/ToolbarButtons", L"Value", one);
        }
        m_pOptions->SetAttribute(L"//ToolOptions/HidedSection/RecentPath", L"Value",
                                 _variant_t(GetPicturesFolder().GetString()));
        m_pOptions->SetAttribute(L"//ToolOptions/HidedSection/RecentTextPath", L"Value",
                                 _variant_t(GetDocumentsFolder().GetString()));
    }
    SetAutoStart();
    return result;
}

bool CCaptureToolApp::ReadAndResetFirstRunFlag(bool reset)
{
    CRegistry reg;
    reg.m_hRoot = HKEY_CURRENT_USER;
    if (!reg.Open(L"Software\\" + GetCompanyFolderName() + L"\\" + GetProductName(true),
                  KEY_READ | KEY_WRITE))
        return false;
    // Only a REG_DWORD counts: a string or binary value of four bytes is not the flag.
    DWORD type = REG_NONE, size = 0, value = 0;
    const bool read = reg.QueryValue(L"NeedConfig", type, nullptr, size) && type == REG_DWORD && size == 4 &&
                      reg.GetDwordValue(L"NeedConfig", value);
    if (read && value != 0 && reset)
        reg.SetDwordValue(L"NeedConfig", 0);
    reg.Close();
    return read && value != 0;
}

bool CCaptureToolApp::ApplyFirstRunCopy()
{
    // The user's options are never copied into the program folder: it holds the shipped
    // defaults that every user's copy is refreshed from.
    CHelpController help;
    help.Initialize(GetHelpFileName());
    help.DisplayContents();
    return true;
}
