/*
 * Scrolls and measures an embedded browser page through COM calls on its window and its scrolling
 * element. Accepts fills both pointers by way of GetHtmlDocument, which asks the view for its
 * document, descends into the frame under the cursor and picks the element that scrolls.
 * GetViewRect derives the step from the view's height, so it, or a method built on it, has to run
 * before scrolling; until then a step is one pixel. References are counted by hand: Query hands
 * one out and ReleaseOf gives it back.
 */
#include "capture/WindowWithNetBrowserWrapper.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/SimulatedInput.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/Module.h"

namespace
{
// A null source or a refused interface gives null, so calls can be chained and checked once at the
// end. A non-null result is a new reference the caller must release.
template <class T> T* Query(IUnknown* from, REFIID iid)
{
    void* object = nullptr;
    return from && SUCCEEDED(from->QueryInterface(iid, &object)) ? static_cast<T*>(object) : nullptr;
}

// Clearing the pointer makes a second call harmless and lets code that hands a reference on skip
// the release by setting its own pointer to null.
template <class T> void ReleaseOf(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The getter's result is not looked at; a null element reads as 0.
LONG Read(IHTMLElement2* element, HRESULT (STDMETHODCALLTYPE IHTMLElement2::*get)(LONG*))
{
    LONG value = 0;
    if (element)
        (element->*get)(&value);
    return value;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}
} // namespace

CWindowWithNetBrowserWrapper::~CWindowWithNetBrowserWrapper()
{
    Release();
}

void CWindowWithNetBrowserWrapper::Release()
{
    ReleaseOf(m_element);
    ReleaseOf(m_window);
}

int CWindowWithNetBrowserWrapper::Accepts(HWND window)
{
    return WindowClassName(window) == L"Internet Explorer_Server" && GetHtmlDocument(window) ? 1 : 0;
}

int CWindowWithNetBrowserWrapper::GetHtmlDocument(HWND window)
{
    Release();
    // There is no COM runtime to initialise here (Unknown.h): the objects are called directly.
    HMODULE library = LoadLibraryW(L"OLEACC.DLL");
    if (!library)
        return 0;
    int result = 0;
    DWORD_PTR answer = 0;
    // Registering the same text gives the same message number in every process of the session,
    // which is how the view recognises the request.
    const UINT message = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    const auto fromResult =
        // Through void (*)(), the type that stands for any function.
        reinterpret_cast<LPFNOBJECTFROMLRESULT>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "ObjectFromLresult")));
    IHTMLDocument* document = nullptr;
    // The wait is limited to 1000 ms and given up early for a hung window. The answer is not a
    // pointer but a token that ObjectFromLresult turns into an interface of this process.
    if (fromResult && message &&
        SendMessageTimeoutW(window, message, 0, 0, SMTO_ABORTIFHUNG, 1000, &answer) &&
        SUCCEEDED(fromResult(LRESULT(answer), IID_IHTMLDocument, 0, reinterpret_cast<void**>(&document))) &&
        document)
    {
        IDispatch* script = nullptr;
        document->get_Script(&script);
        // IHTMLDocument offers little more than its script object; that object is the page's
        // window, from which the fuller document and the body are reached.
        m_window = Query<IHTMLWindow2>(script, IID_IHTMLWindow2);
        ReleaseOf(script);
        IHTMLDocument2* page = nullptr;
        if (m_window)
            m_window->get_document(&page);
        IHTMLElement* body = nullptr;
        if (page)
            page->get_body(&body);
        m_element = Query<IHTMLElement2>(body, IID_IHTMLElement2);
        if (m_window && m_element)
        {
            // The frame search measures against m_target, but accepting a window must not set the
            // target, so the window is lent for the search and the previous target put back.
            HWND previous = Attach(window);
            EnterFrameUnderCursor();
            Attach(previous);
            IHTMLElement* scrolledBody = Query<IHTMLElement>(m_element, IID_IHTMLElement);
            // When no frame was entered, m_element is still the plain body, and this may swap it
            // for the document element. If nothing is found, the body stays.
            if (IHTMLElement2* scrolling = GetScrollingElement(scrolledBody))
            {
                ReleaseOf(m_element);
                m_element = scrolling;
            }
            ReleaseOf(scrolledBody);
            result = 1;
        }
        ReleaseOf(body);
        ReleaseOf(page);
        document->Release();
    }
    // A window found without a body would leave the pair half filled, so both are dropped on
    // failure.
    if (!result)
        Release();
    FreeLibrary(library);
    return result;
}

// Each pass looks through the frames of the current m_window and moves into the first one whose
// view holds the cursor; the next pass searches inside that frame. The descent ends when no frame
// matches, leaving the innermost match in the members.
void CWindowWithNetBrowserWrapper::EnterFrameUnderCursor()
{
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(m_target, &cursor);
    for (bool entered = true; entered;)
    {
        entered = false;
        IHTMLDocument2* page = nullptr;
        IHTMLFramesCollection2* frames = nullptr;
        LONG count = 0;
        // A failure at this level counts as having no frames, which ends the descent and keeps
        // what was reached so far.
        if (FAILED(m_window->get_document(&page)) || !page || FAILED(page->get_frames(&frames)) || !frames ||
            FAILED(frames->get_length(&count)))
            count = 0;
        for (LONG i = 0; i < count && !entered; ++i)
        {
            IDispatch* item = nullptr;
            if (FAILED(frames->item(i, &item)))
                break;
            IHTMLWindow2* frame = Query<IHTMLWindow2>(item, IID_IHTMLWindow2);
            ReleaseOf(item);
            IHTMLDocument2* frameDocument = nullptr;
            IHTMLElement* body = nullptr;
            if (frame)
                frame->get_document(&frameDocument);
            if (frameDocument)
                frameDocument->get_body(&body);
            IHTMLElement2* element = GetScrollingElement(body);
            if (element)
            {
                const RECT view = GetElementViewRect(frame, element);
                if (PtInRect(&view, cursor))
                {
                    ReleaseOf(m_window);
                    ReleaseOf(m_element);
                    // Both references pass to the members here; the locals are set to null so that
                    // the releases below do not drop them.
                    m_window = frame;
                    m_element = element;
                    frame = nullptr;
                    element = nullptr;
                    entered = true;
                }
            }
            ReleaseOf(element);
            ReleaseOf(body);
            ReleaseOf(frameDocument);
            ReleaseOf(frame);
        }
        ReleaseOf(frames);
        ReleaseOf(page);
    }
}

// In standards mode the root is at least as high as the body and has a client height: body 3000,
// root 3016 with 600 visible gives the root. A root with client height 0 gives the body. The
// element not chosen is released.
IHTMLElement2* CWindowWithNetBrowserWrapper::GetScrollingElement(IHTMLElement* body)
{
    if (!body)
        return nullptr;
    IHTMLElement2* scrollingBody = Query<IHTMLElement2>(body, IID_IHTMLElement2);
    IDispatch* document = nullptr;
    body->get_document(&document);
    IHTMLDocument3* page = Query<IHTMLDocument3>(document, IID_IHTMLDocument3);
    ReleaseOf(document);
    IHTMLElement* root = nullptr;
    if (page)
        page->get_documentElement(&root);
    ReleaseOf(page);
    IHTMLElement2* scrollingRoot = Query<IHTMLElement2>(root, IID_IHTMLElement2);
    ReleaseOf(root);
    if (scrollingBody && scrollingRoot &&
        Read(scrollingBody, &IHTMLElement2::get_scrollHeight) <=
            Read(scrollingRoot, &IHTMLElement2::get_scrollHeight) &&
        Read(scrollingRoot, &IHTMLElement2::get_clientHeight) > 0)
    {
        ReleaseOf(scrollingBody);
        return scrollingRoot;
    }
    ReleaseOf(scrollingRoot);
    return scrollingBody;
}

RECT CWindowWithNetBrowserWrapper::GetElementViewRect(IHTMLWindow2* window, IHTMLElement2* element) const
{
    IHTMLElement* plain = Query<IHTMLElement>(element, IID_IHTMLElement);
    LONG offsetLeft = 0, offsetTop = 0;
    if (plain)
    {
        plain->get_offsetLeft(&offsetLeft);
        plain->get_offsetTop(&offsetTop);
    }
    ReleaseOf(plain);
    // The client edge lies inside the border, so the border widths (clientLeft, clientTop) are
    // added to the element's offset.
    const LONG left = Read(element, &IHTMLElement2::get_clientLeft) + offsetLeft;
    const LONG top = Read(element, &IHTMLElement2::get_clientTop) + offsetTop;
    LONG width = Read(element, &IHTMLElement2::get_clientWidth);
    LONG height = Read(element, &IHTMLElement2::get_clientHeight);
    RECT windowRect{}, client{};
    GetWindowRect(m_target, &windowRect);
    GetClientRect(m_target, &client);
    // An element can report more than the window shows. With a clientWidth of 1200 in a window 800
    // wide whose client area is 780, the width becomes 780; the height is limited separately.
    if (windowRect.right - windowRect.left < width)
        width = client.right - client.left;
    if (windowRect.bottom - windowRect.top < height)
        height = client.bottom - client.top;
    IHTMLWindow3* placed = Query<IHTMLWindow3>(window, IID_IHTMLWindow3);
    LONG screenLeft = 0, screenTop = 0;
    if (placed)
    {
        placed->get_screenLeft(&screenLeft);
        placed->get_screenTop(&screenTop);
    }
    ReleaseOf(placed);
    // Screen position less the window's corner: page at 110, window at 100 and a border of 2 give
    // x = 12.
    const LONG x = screenLeft - windowRect.left + left, y = screenTop - windowRect.top + top;
    return RECT{x, y, x + width, y + height};
}

LONG CWindowWithNetBrowserWrapper::ScrollHeight() const
{
    return Read(m_element, &IHTMLElement2::get_scrollHeight);
}

LONG CWindowWithNetBrowserWrapper::ScrollTop() const
{
    return Read(m_element, &IHTMLElement2::get_scrollTop);
}

RECT CWindowWithNetBrowserWrapper::GetViewRect(RECT& out)
{
    if (!m_target || !m_window || !m_element)
        return out = RECT{};
    out = GetElementViewRect(m_window, m_element);
    const int height = Height(out);
    // A tenth of the view stays visible across a step: height 600 gives 540. The division rounds
    // down, so a view under 10 pixels steps by its full height, and an empty one gives 0.
    m_step = height - height / 10;
    return out;
}

int CWindowWithNetBrowserWrapper::ScrollToTop()
{
    if (!m_target || !m_window)
        return 0;
    m_window->scroll(0, 0);
    return 1;
}

// The direction is 1 for down and -1 for up; the distance is the step last set by GetViewRect. The
// mouse pointer is moved too and not put back.
int CWindowWithNetBrowserWrapper::Scroll(int direction)
{
    if (!m_target || !m_window)
        return 0;
    RECT r{};
    GetWindowRect(m_target, &r);
    SetCursorPos(r.right - 5, r.bottom - 5);
    m_window->scrollBy(0, direction * m_step);
    Settle();
    return 1;
}

int CWindowWithNetBrowserWrapper::ScrollDown()
{
    return Scroll(1);
}

int CWindowWithNetBrowserWrapper::ScrollUp()
{
    return Scroll(-1);
}

// Measuring first refreshes m_step; the check then keeps a zero step out of the division. Page
// 2000, view 600, step 540 at the top: 1400 / 540 gives 2 whole steps, and the 320 pixels left
// over are for GetLastStrip.
int CWindowWithNetBrowserWrapper::GetStepCount()
{
    RECT view{};
    GetViewRect(view);
    if (!m_element || m_step <= 0)
        return 0;
    return (ScrollHeight() - ScrollTop() - Height(view)) / m_step;
}

// The height is the whole page's, but the top is that of the view, wherever the page is scrolled
// to.
RECT CWindowWithNetBrowserWrapper::GetDocumentRect(RECT& out)
{
    GetViewRect(out);
    if (m_element)
        out.bottom = out.top + ScrollHeight();
    return out;
}

RECT CWindowWithNetBrowserWrapper::GetStepStrip(RECT& out)
{
    GetViewRect(out);
    if (m_element)
        out.top = out.bottom - m_step;
    return out;
}

// Meant for the position after the counted steps, since it uses the current scroll position. Page
// 2000, view 600, scrolled to 1080: the bottom 320 pixels. With nothing remaining the strip has no
// height, and a page shorter than the view gives an empty rectangle.
RECT CWindowWithNetBrowserWrapper::GetLastStrip(RECT& out)
{
    GetViewRect(out);
    if (!m_element)
        return out;
    const LONG remaining = ScrollHeight() - ScrollTop() - Height(out);
    if (remaining >= 0 && remaining < Height(out))
        out.top = out.bottom - remaining;
    if (ScrollHeight() < Height(out))
        out = RECT{};
    return out;
}

int CWindowWithNetBrowserWrapper::IsReady(int method)
{
    if (!m_target || !m_element)
        return 0;
    // Step detection is refused when the element is lower than the client area, as in a page whose
    // frame fills only part of the window.
    if (method == 0)
    {
        RECT client{};
        GetClientRect(m_target, &client);
        if (client.bottom - client.top > Read(m_element, &IHTMLElement2::get_clientHeight))
            return 0;
    }
    return 1;
}

int CWindowWithNetBrowserWrapper::Detach()
{
    m_target = nullptr;
    Release();
    return 1;
}
