/*
 * Runs the application's life cycle around the one registered application object. The constructor
 * registers the object, AfxWinMain takes it through initialisation, the message loop and exit, and
 * the loop offers messages to PreTranslateMessage through a filter.
 */
#include "platform/mfc/WinApp.h"

#include "platform/win32/display/MessageLoop.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"

namespace
{
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCWSTR appName)
    : m_appName(appName ? CString(appName) : CString(snap::PathFileName(snap::GetExecutablePath())))
{
    // Points into m_appName's buffer, so m_appName must stay unchanged while the pointer is in
    // use.
    m_pszAppName = m_appName;
    m_hInstance = GetModuleHandleW(nullptr);
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_nQuitCode;
}

int CWinThread::Run()
{
    // The filter captures this, so it is removed before ExitInstance, and the object must outlive
    // the loop.
    snap::SetMessageFilter([this](MSG& msg) { return PreTranslateMessage(&msg) != FALSE; });
    m_nQuitCode = snap::RunMessageLoop();
    snap::SetMessageFilter({});
    return ExitInstance();
}

BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    if (!msg->hwnd && DispatchToMessageMap(msg->message, msg->wParam, msg->lParam, nullptr))
        return TRUE;
    const HWND mainWindow = SafeHwnd(m_pMainWnd);
    bool insideMain = false;
    for (HWND window = msg->hwnd; window; window = GetParent(window))
    {
        if (CWnd* target = CWnd::FromHandlePermanent(window); target && target->PreTranslateMessage(msg))
            return TRUE;
        if (window == mainWindow)
        {
            insideMain = true;
            break;
        }
    }
    // The flag keeps the main window from being asked twice. A message without a window that the
    // map did not take also ends up here.
    return m_pMainWnd && !insideMain ? m_pMainWnd->PreTranslateMessage(msg) : FALSE;
}

int AfxWinMain()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    if (!app->InitInstance())
    {
        if (app->m_pMainWnd)
            app->m_pMainWnd->DestroyWindow();
        return app->ExitInstance();
    }
    return app->Run();
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    std::vector<std::wstring> args = snap::GetProcessArguments();
    if (!args.empty())
        args.erase(args.begin());
    ParseCommandLineArguments(args, info);
}

CWinApp* AfxGetApp()
{
    return g_app;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app ? g_app->m_hInstance : GetModuleHandleW(nullptr);
}
