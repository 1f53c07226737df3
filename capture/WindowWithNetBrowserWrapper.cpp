#include "capture/WindowWithNetBrowserWrapper.h"

#include "platform/win32/Module.h"

int CWindowWithNetBrowserWrapper::Accepts(HWND window)
{
    return WindowClassName(window) == L"Internet Explorer_Server" && GetHtmlDocument(window) ? 1 : 0;
}

int CWindowWithNetBrowserWrapper::GetHtmlDocument(HWND)
{
    HMODULE library = LoadLibraryW(L"OLEACC.DLL");
    if (!library)
        return 0;
    // The library loaded, but the layer has no way of asking it for the page.
    FreeLibrary(library);
    return 0;
}

int CWindowWithNetBrowserWrapper::Detach()
{
    m_target = nullptr;
    return 1;
}
