// An embedded browser view (window class "Internet Explorer_Server"), reached through the
// OLE accessibility library ("OLEACC.DLL"). That library is not on this system (LoadLibraryW
// fails), so no window is accepted and, without a target, every operation answers empty or
// 0. See WindowWithScrollBarWrapper.h.
#pragma once

#include "capture/WindowWithScrollBarWrapper.h"

class CWindowWithNetBrowserWrapper : public IWindowWithScrollBarWrapper
{
public:
    using IWindowWithScrollBarWrapper::IWindowWithScrollBarWrapper;
    int Accepts(HWND window) override;
    int ScrollToTop() override { return 0; }
    int ScrollDown() override { return 0; }
    int GetStepCount() override { return 0; }
    RECT GetViewRect(RECT& out) override { return out = RECT{}; }
    RECT GetDocumentRect(RECT& out) override { return out = RECT{}; }
    RECT GetStepStrip(RECT& out) override { return out = RECT{}; }
    RECT GetLastStrip(RECT& out) override { return out = RECT{}; }
    int ScrollUp() override { return 0; }
    int CaptureDirect(CxImage&) override { return 0; }
    int IsReady(int) override { return 0; }
    int Detach() override;

    // 1 when the page's document could be reached; 0 here, as the library is missing.
    int GetHtmlDocument(HWND window);
};
