// An embedded browser view (window class "Internet Explorer_Server"), reached through the OLE
// accessibility library ("OLEACC.DLL": its export "ObjectFromLresult" turns the view's answer
// to the registered message "WM_HTML_GETOBJECT" into the page's document) and scrolled
// through the page's HTML object model (HtmlDocument.h). This system has no such library, so
// on the desktop no window is accepted; a test installs one (snap::InstallModule).
//
// Accepts finds the element that scrolls: the document element in standards mode, else the
// body, inside the frame under the mouse cursor (nested frames followed). A step is nine
// tenths of the view. The wrapper holds a reference on the page's window and element from
// Accepts until Detach, the next Accepts or destruction. See WindowWithScrollBarWrapper.h.
#pragma once

#include "capture/WindowWithScrollBarWrapper.h"
#include "platform/com/HtmlDocument.h"

class CWindowWithNetBrowserWrapper : public IWindowWithScrollBarWrapper
{
public:
    using IWindowWithScrollBarWrapper::IWindowWithScrollBarWrapper;
    ~CWindowWithNetBrowserWrapper() override;
    int Accepts(HWND window) override;
    int ScrollToTop() override;
    int ScrollDown() override;
    int GetStepCount() override;
    RECT GetViewRect(RECT& out) override;
    RECT GetDocumentRect(RECT& out) override;
    RECT GetStepStrip(RECT& out) override;
    RECT GetLastStrip(RECT& out) override;
    int ScrollUp() override;
    int CaptureDirect(CxImage&) override { return 0; }
    int IsReady(int method) override;
    int Detach() override;

    // 1 when the page's document, its window and its scrolling element could be reached.
    int GetHtmlDocument(HWND window);
    int GetStep() const { return m_step; }

private:
    // Descends into the frame under the cursor (and the frames in it).
    void EnterFrameUnderCursor();
    // The element that scrolls the page whose body is given (a new reference), or null.
    static IHTMLElement2* GetScrollingElement(IHTMLElement* body);
    // The element's visible part relative to the target window's top-left corner.
    RECT GetElementViewRect(IHTMLWindow2* window, IHTMLElement2* element) const;
    void Release();
    int Scroll(int direction);
    LONG ScrollHeight() const;
    LONG ScrollTop() const;

    IHTMLWindow2* m_window = nullptr;
    IHTMLElement2* m_element = nullptr;
    int m_step = 1;
};
