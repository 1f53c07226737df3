// snapcrest-shellext: the shell-extension host (ShellExtHost.h), started by the file
// managers' entries. What goes wrong is written to stderr and, when a display is there,
// also shown in a message box: an entry never fails where nobody sees it.
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxEntry.h"
#include "platform/win32/headless/Environment.h"
#include "platform/win32/headless/Module.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"
#include "shellext/host/ShellExtHost.h"

#include <cstdio>
#include <cstdlib>
#include <wx/app.h>
#include <wx/init.h>

namespace
{
wxAppConsole* CreateHostApp()
{
    return new wxApp;
}
wxAppInitializer g_hostAppInitializer(CreateHostApp);

bool g_wxStarted = false;

void Report(const std::wstring& text)
{
    std::fprintf(stderr, "snapcrest-shellext: %s\n", snap::Utf8FromWide(text).c_str());
    if (snap::GetEnvironmentText(L"DISPLAY").empty())
        return;
    if (!g_wxStarted)
        g_wxStarted = wxEntryStart(nullptr);
    if (g_wxStarted)
        MessageBoxW(nullptr, text.c_str(), L"Snapcrest", MB_OK | MB_ICONERROR);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(snap::WideFromUtf8(argv[i]));
    hearthhost::CShellExtHost host(snap::PathFolder(snap::GetExecutablePath()), Report);
    const int status = host.Run(arguments);
    if (g_wxStarted)
        wxEntryCleanup();
    return status;
}
