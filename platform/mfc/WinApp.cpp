#include "platform/mfc/WinApp.h"

#include "platform/win32/Module.h"
#include "platform/win32/Path.h"

namespace
{
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCWSTR appName)
    : m_appName(appName ? CString(appName) : CString(snap::PathFileName(snap::GetExecutablePath())))
{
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
    return 0;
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
