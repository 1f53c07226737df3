/*
 * Runs the hidden window behind the tray icon and turns what reaches it into calls on the
 * application object. OnCreate sets up the icon and a clean-up timer. WindowProc then takes the
 * icon's mouse events and the handed-over file names before the message map sees them, and
 * OnWndMsg passes hot keys on. Menu choices, the timer, the end of the session and a restarted
 * taskbar arrive through the message map. The capture mode is kept in the options' runtime values:
 * OnMenuCommand writes it and ShowTrayMenu reads it back for the radio mark.
 */
#include "capture/ShellIconWnd.h"

#include "capture/CaptureToolApp.h"
#include "capture/CaptureToolOptions.h"
#include "capture/DataFolder.h"
#include "capture/HandOverBlock.h"

#include "framework/WindowsVersion.h"

#include "platform/win32/display/Input.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/CaughtException.h"

namespace
{
// Registered once, when the program makes its hidden window object at start (not during
// static initialisation, where the layer's table may not exist yet).
UINT g_taskbarCreated = 0;

constexpr UINT kFirstMenuCommand = 131;
constexpr UINT kLastMenuCommand = 142;
// The radio group of the tray menu. OnMenuCommand names its ids as plain numbers, so a change here
// has to be made there too.
constexpr UINT kFirstCaptureMode = 132;
constexpr UINT kLastCaptureMode = 137;
constexpr UINT kDefaultCaptureMode = 133;
constexpr UINT kOptionsCommand = 139;
constexpr UINT kOpenCommand = 141;
constexpr UINT kExitCommand = 142;
} // namespace

// The menu commands 131 to 142 as one range of WM_COMMAND ids.
#define SNAP_ON_MENU_COMMAND_RANGE(first, last, memberFxn)                                                   \
    {WM_COMMAND,                                                                                             \
     0,                                                                                                      \
     first,                                                                                                  \
     last,                                                                                                   \
     nullptr,                                                                                                \
     [](CCmdTarget* t, WPARAM w, LPARAM) -> LRESULT                                                          \
     {                                                                                                       \
         (static_cast<ThisClass*>(t)->*(memberFxn))(LOWORD(w));                                              \
         return 0;                                                                                           \
     }},

BEGIN_MESSAGE_MAP(CShellIconWND, CWnd)
ON_WM_CREATE()
SNAP_ON_MENU_COMMAND_RANGE(kFirstMenuCommand, kLastMenuCommand, &CShellIconWND::OnMenuCommand)
ON_REGISTERED_MESSAGE(g_taskbarCreated, &CShellIconWND::OnTaskbarCreated)
ON_MESSAGE(kShowToolbarMessage, &CShellIconWND::OnOpenMainWindow)
ON_WM_TIMER()
ON_MESSAGE(WM_QUERYENDSESSION, &CShellIconWND::OnQueryEndSession)
END_MESSAGE_MAP()

CShellIconWND::CShellIconWND(CCaptureToolApp& app) : m_app(app)
{
    // Windows gives the same number for the same string in every process, which is how the
    // taskbar's broadcast is recognised. Zero means not registered yet.
    if (!g_taskbarCreated)
        g_taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
}

// Both times have to lie in the same minute, so seconds and milliseconds are enough for the
// difference. From 10 s 900 ms to 11 s 200 ms it is 1000 - 900 + 200 = 300, which is in time for a
// limit of 500. An all-zero previous time fails on the year, so the first release is not taken for
// a second one.
bool IsSecondClickInTime(const SYSTEMTIME& previous, const SYSTEMTIME& now, UINT doubleClickMs)
{
    if (previous.wYear != now.wYear || previous.wMonth != now.wMonth || previous.wDay != now.wDay ||
        previous.wHour != now.wHour || previous.wMinute != now.wMinute)
        return false;
    const long elapsed = (static_cast<long>(now.wSecond) - previous.wSecond) * 1000 -
                         static_cast<long>(previous.wMilliseconds) + now.wMilliseconds;
    return elapsed < static_cast<long>(doubleClickMs);
}

// The hook's result is not used: the message goes on to CWnd whether the toolbar handled it,
// failed or does not exist.
BOOL CShellIconWND::PreTranslateMessage(MSG* msg)
{
    // A toolbar not made yet has no keys or buttons to see messages for.
    if (IToolBarWindow* toolbar = m_app.GetToolBarIfMade())
    {
        try
        {
            toolbar->MessageHook(msg);
        }
        catch (...)
        {
            // Called for every message of the loop: a failing hook must not stop the message.
            snap::LogCaughtException(L"Toolbar message hook");
        }
    }
    return CWnd::PreTranslateMessage(msg);
}

int CShellIconWND::OnCreate(CREATESTRUCTW* create)
{
    if (CWnd::OnCreate(create) == -1)
        return -1;
    // Id, callback message and window come before the icon, because Add refuses until LoadIcon has
    // set NIF_ICON. The icon is therefore first added with its window, id and callback in place,
    // and SetTip follows as a modify.
    m_icon.SetId(static_cast<UINT>(kTrayIconId));
    m_icon.SetCallbackMessage(kTrayCallbackMessage);
    m_icon.SetWindow(m_hWnd);
    const CString edition = GetWindowsEditionText(false);
    const bool older = edition.Find(L"Windows XP") >= 0 || edition.Find(L"Windows Vista") >= 0;
    m_icon.LoadIcon(AfxGetInstanceHandle(), older ? 128 : 169);
    m_icon.SetTip(m_app.GetProductName(false));
    m_doubleClickTime = GetDoubleClickTime();
    m_lastRelease = SYSTEMTIME{};
    m_timerId = SetTimer(kCleanUpTimer, kCleanUpPeriodMs, nullptr);
    return 0;
}

// For the tray callback wParam carries the icon id and lParam the mouse message. A double click
// arrives as down, up, double click, up: the third sets m_doubleClick and the last release acts on
// it.
LRESULT CShellIconWND::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kTrayCallbackMessage && wParam == kTrayIconId)
    {
        switch (static_cast<UINT>(lParam))
        {
        case WM_LBUTTONDOWN:
            m_doubleClick = false;
            break;
        case WM_LBUTTONDBLCLK:
            m_doubleClick = true;
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp();
            return 0;
        case WM_RBUTTONUP:
            ShowTrayMenu();
            break;
        default:
            break;
        }
    }
    else if (message == WM_COPYDATA && wParam == kHandOverMarker)
        return OnCopyData(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CShellIconWND::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The hot key is handed to the application first and still goes through the normal routing
    // afterwards.
    if (message == WM_HOTKEY)
        m_app.OnHotKey(wParam, lParam);
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CShellIconWND::OnLButtonUp()
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // Either sign is enough: the double-click message seen before this release, or two releases
    // close together when that message did not come.
    if (m_doubleClick || IsSecondClickInTime(m_lastRelease, now, m_doubleClickTime))
    {
        // Posted rather than called, so the toolbar opens from the message loop through
        // OnOpenMainWindow, after the tray callback has returned.
        PostMessage(kShowToolbarMessage);
        m_doubleClick = false;
    }
    else
        m_lastRelease = now;
}

LRESULT CShellIconWND::OnOpenMainWindow(WPARAM, LPARAM)
{
    m_app.ShowToolbar(true);
    return 1;
}

// The menu is loaded, translated and marked anew each time it opens, so it follows the current
// translator and capture mode.
void CShellIconWND::ShowTrayMenu()
{
    m_menu.SetOwner(m_hWnd);
    m_menu.LoadMenu(0, AfxGetInstanceHandle(), kTrayMenuResource);
    m_menu.TranslateAll(m_app.GetTranslator());
    POINT at{};
    GetCursorPos(&at);
    UINT mode = kDefaultCaptureMode;
    if (CCaptureToolOptions* options = m_app.GetOptions())
    {
        _variant_t value;
        // Only a VT_I4 value is taken, the type OnMenuCommand stores. Without options or with
        // another type the mark stays on the default, 133.
        if (SUCCEEDED(options->GetRuntimeValue(L"CaptureMode", &value)) && value.vt == VT_I4)
            mode = static_cast<UINT>(value.lVal);
    }
    m_menu.CheckRadioItem(0, kFirstCaptureMode, kLastCaptureMode, mode);
    m_menu.Track(0, at);
}

// The map sends the whole range 131 to 142 here; ids without a case do nothing.
void CShellIconWND::OnMenuCommand(UINT id)
{
    switch (id)
    {
    case 132:
    case 133:
    case 135:
    case 136:
    case 137:
        // The command id itself is stored as the mode, so ShowTrayMenu can use it directly as the
        // item to mark.
        if (CCaptureToolOptions* options = m_app.GetOptions())
            options->SetRuntimeValue(L"CaptureMode", _variant_t(static_cast<int>(id), VT_I4));
        break;
    case kOptionsCommand:
        m_app.ShowOptionsDialog();
        break;
    case kOpenCommand:
        OnOpenMainWindow(0, 0);
        break;
    case kExitCommand:
        // Only posts the quit request; the message loop ends when it fetches it.
        PostQuitMessage(0);
        break;
    default:
        break;
    }
}

LRESULT CShellIconWND::OnTaskbarCreated(WPARAM, LPARAM)
{
    // The order matters. A new taskbar does not know the icon, so Modify is refused and clears
    // m_shown, without which Add would do nothing. If Modify succeeds the icon is still there, and
    // Add returns without adding a second one.
    m_icon.Modify();
    m_icon.Add();
    return 1;
}

void CShellIconWND::OnTimer(UINT_PTR id)
{
    if (id == kCleanUpTimer)
        CleanTempFolders(false);
    CWnd::OnTimer(id);
}

// TRUE lets the session end, also when saving failed.
LRESULT CShellIconWND::OnQueryEndSession(WPARAM, LPARAM)
{
    try
    {
        m_app.SaveCollection();
    }
    catch (...)
    {
        // The session ends whatever saving threw.
        snap::LogCaughtException(L"Session end");
    }
    return TRUE;
}

LRESULT CShellIconWND::OnCopyData(WPARAM, LPARAM lParam)
{
    // The sender's block is valid only during this message, so the text is taken out as a string
    // of its own. An empty result opens nothing, yet the sender still gets TRUE.
    const std::wstring text = ReadHandOverBlock(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (!text.empty())
        if (IToolBarWindow* toolbar = m_app.GetToolBar())
            toolbar->OpenImageFiles(text.c_str());
    return TRUE;
}
