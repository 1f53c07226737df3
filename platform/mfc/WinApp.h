// CWinApp as the framework's application base builds on it: the one application object of
// the process (AfxGetApp), its name, instance handle and main-window pointer, the
// InitInstance / Run / ExitInstance sequence of AfxWinMain, and ParseCommandLine over the
// process's own arguments (/proc/self/cmdline).
//
// Run is the message loop on wx's event loop (MessageLoop.h): every message it dispatches
// passes PreTranslateMessage first. PreTranslateMessage hands a message posted to the thread
// (no window) to the application's message map (ON_THREAD_MESSAGE), then lets the window of
// the message and its parents up to the main window try it (CWnd::PreTranslateMessage),
// then the main window when the message's window is not inside it.
// The object belongs to the GUI thread; one exists at a time.
#pragma once

#include "platform/mfc/CmdTarget.h"
#include "platform/mfc/CommandLineInfo.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/headless/CString.h"

class CWinThread : public CCmdTarget
{
public:
    // Not owned: the window's owner destroys it.
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // The message loop until WM_QUIT, then ExitInstance's result.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);

protected:
    // WM_QUIT's exit code once Run's loop has ended, else 0.
    int m_nQuitCode = 0;
};

class CWinApp : public CWinThread
{
public:
    // A null name takes the program file's name without its folder.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    BOOL InitInstance() override;
    // The exit code of the run: WM_QUIT's, 0 before the loop has ended.
    int ExitInstance() override;

    // Hands every argument after the program's own name to info (ParseCommandLineArguments).
    void ParseCommandLine(CCommandLineInfo& info);

    const wchar_t* m_pszAppName;
    HINSTANCE m_hInstance;

private:
    CString m_appName;
};

// MFC's program run with the application object: InitInstance; when it fails, the main
// window (when one was set) is destroyed and ExitInstance gives the exit code; else Run.
// -1 without an application object.
int AfxWinMain();

// The application object, or nullptr before it is constructed and after it is destroyed.
CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
