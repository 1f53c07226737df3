// The browser wrapper over a fake accessibility library and a fake page (installed with
// snap::InstallModule, as this system has neither), for a window of this process of the
// browser view's class: which element scrolls, the frame under the cursor, the step and strip
// figures, and that every reference taken is given back.
#include "capture/ScrollCapture.h"
#include "capture/WindowWithNetBrowserWrapper.h"
#include "framework/ProgramOptions.h"
#include "platform/com/HtmlDocument.h"
#include "platform/win32/display/SimulatedInput.h"
#include "platform/win32/display/Window.h"
#include "platform/win32/headless/Atom.h"
#include "platform/win32/headless/Module.h"
#include "tests/support/RectPrint.h"
#include "tests/support/WxTestSuite.h"

#include <chrono>
#include <gtest/gtest.h>
#include <vector>
#include <wx/app.h>
#include <wx/utils.h>

namespace
{
int g_references = 0; // taken and not given back, over every fake object

// Shared by the fakes so that each overrides the IUnknown and IDispatch methods of both its bases
// at once. The count is one total over all objects, and Release never deletes, because the fakes
// are members of a FakePage and live as long as it does. The IDispatch methods refuse, so the
// wrapper has to work through the typed interfaces.
#define FAKE_DISPATCH                                                                                        \
    ULONG STDMETHODCALLTYPE AddRef() override                                                                \
    {                                                                                                        \
        return ULONG(++g_references);                                                                        \
    }                                                                                                        \
    ULONG STDMETHODCALLTYPE Release() override                                                               \
    {                                                                                                        \
        return ULONG(--g_references);                                                                        \
    }                                                                                                        \
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override                                               \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }                                                                                                        \
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override                                  \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }                                                                                                        \
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override                 \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }                                                                                                        \
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)   \
        override                                                                                             \
    {                                                                                                        \
        return E_NOTIMPL;                                                                                    \
    }

// QueryInterface's answer: the interface found (taken) or E_NOINTERFACE.
HRESULT Found(IUnknown* found, void** out)
{
    *out = found;
    // The out pointer has been written already, so a refused interface leaves null there, as COM
    // callers expect.
    if (!found)
        return E_NOINTERFACE;
    found->AddRef();
    return S_OK;
}

// The getters' counterpart of Found: it hands out an object with one reference taken for the
// caller, who has to release it. Null gives E_FAIL and a null result.
template <class T> HRESULT Give(T* object, T** out)
{
    *out = object;
    if (object)
        object->AddRef();
    return object ? S_OK : E_FAIL;
}

struct FakePage;

// An element whose figures are public fields, set by a test and read back through the getters.
// Scrolling changes scrollTop through the page's window, never through the element itself.
class FakeElement : public IHTMLElement, public IHTMLElement2
{
public:
    FakeElement(FakePage& page) : m_page(page) {}
    FAKE_DISPATCH
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Each interface is cast to its own base, since the object holds two and their addresses
        // differ. The cast also settles which IUnknown is meant, which would otherwise be
        // ambiguous.
        if (iid == IID_IHTMLElement)
            return Found(static_cast<IHTMLElement*>(this), out);
        if (iid == IID_IHTMLElement2)
            return Found(static_cast<IHTMLElement2*>(this), out);
        return Found(nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE get_document(IDispatch** document) override;
    // The comma operator stores the figure first and then yields S_OK as the return value; the
    // getters below do the same.
    HRESULT STDMETHODCALLTYPE get_offsetLeft(LONG* v) override { return *v = offsetLeft, S_OK; }
    HRESULT STDMETHODCALLTYPE get_offsetTop(LONG* v) override { return *v = offsetTop, S_OK; }
    HRESULT STDMETHODCALLTYPE get_scrollHeight(LONG* v) override { return *v = scrollHeight, S_OK; }
    HRESULT STDMETHODCALLTYPE get_scrollTop(LONG* v) override { return *v = scrollTop, S_OK; }
    HRESULT STDMETHODCALLTYPE get_clientHeight(LONG* v) override { return *v = clientHeight, S_OK; }
    HRESULT STDMETHODCALLTYPE get_clientWidth(LONG* v) override { return *v = clientWidth, S_OK; }
    HRESULT STDMETHODCALLTYPE get_clientLeft(LONG* v) override { return *v = clientLeft, S_OK; }
    HRESULT STDMETHODCALLTYPE get_clientTop(LONG* v) override { return *v = clientTop, S_OK; }

    LONG offsetLeft = 0, offsetTop = 0, scrollHeight = 0, scrollTop = 0, clientHeight = 0, clientWidth = 0,
         clientLeft = 0, clientTop = 0;

private:
    FakePage& m_page;
};

// The document leads on to the page's other objects: its window as the script object and as the
// frames collection, its body and its root element. The getters are defined after FakePage, whose
// members they need.
class FakeDocument : public IHTMLDocument2, public IHTMLDocument3
{
public:
    FakeDocument(FakePage& page) : m_page(page) {}
    FAKE_DISPATCH
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IHTMLDocument || iid == IID_IHTMLDocument2 || iid == IID_IDispatch)
            return Found(static_cast<IHTMLDocument2*>(this), out);
        if (iid == IID_IHTMLDocument3)
            return Found(static_cast<IHTMLDocument3*>(this), out);
        return Found(nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE get_Script(IDispatch** script) override;
    HRESULT STDMETHODCALLTYPE get_body(IHTMLElement** body) override;
    HRESULT STDMETHODCALLTYPE get_frames(IHTMLFramesCollection2** frames) override;
    HRESULT STDMETHODCALLTYPE get_documentElement(IHTMLElement** element) override;

private:
    FakePage& m_page;
};

// One object serves as the window, as the collection of its frames and as what scrolls the page.
// Its screen position is what places a frame within the view.
class FakeWindow : public IHTMLWindow2, public IHTMLWindow3
{
public:
    FakeWindow(FakePage& page) : m_page(page) {}
    FAKE_DISPATCH
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // IHTMLWindow2 derives from IHTMLFramesCollection2, so the same pointer answers for both,
        // and for IDispatch.
        if (iid == IID_IHTMLWindow2 || iid == IID_IHTMLFramesCollection2 || iid == IID_IDispatch)
            return Found(static_cast<IHTMLWindow2*>(this), out);
        if (iid == IID_IHTMLWindow3)
            return Found(static_cast<IHTMLWindow3*>(this), out);
        return Found(nullptr, out);
    }
    HRESULT STDMETHODCALLTYPE item(LONG index, IDispatch** frame) override;
    HRESULT STDMETHODCALLTYPE get_length(LONG* length) override;
    HRESULT STDMETHODCALLTYPE get_document(IHTMLDocument2** document) override;
    HRESULT STDMETHODCALLTYPE scroll(LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE scrollBy(LONG x, LONG y) override;
    HRESULT STDMETHODCALLTYPE get_screenLeft(LONG* v) override { return *v = screenLeft, S_OK; }
    HRESULT STDMETHODCALLTYPE get_screenTop(LONG* v) override { return *v = screenTop, S_OK; }

    LONG screenLeft = 0, screenTop = 0;

private:
    FakePage& m_page;
};

// A page (or a frame): its window, document, body and document element; standards mode
// scrolls the document element, else the body.
struct FakePage
{
    // The members keep a reference to the page that holds them, so a page must stay where it was
    // made: the parts of a copy would still refer to the first one.
    FakeWindow window{*this};
    FakeDocument document{*this};
    FakeElement body{*this}, root{*this};
    // The pointers are not owned; a frame has to outlive the wrapper that walks through it.
    std::vector<FakePage*> frames;
    bool standards = true;
    // Chosen anew on each call, so a test may change the mode after the page is built.
    FakeElement& Scrolling() { return standards ? root : body; }
};

HRESULT FakeElement::get_document(IDispatch** document)
{
    return Give<IDispatch>(static_cast<IHTMLDocument2*>(&m_page.document), document);
}
HRESULT FakeDocument::get_Script(IDispatch** script)
{
    return Give<IDispatch>(static_cast<IHTMLWindow2*>(&m_page.window), script);
}
HRESULT FakeDocument::get_body(IHTMLElement** body)
{
    return Give<IHTMLElement>(&m_page.body, body);
}
HRESULT FakeDocument::get_frames(IHTMLFramesCollection2** frames)
{
    return Give<IHTMLFramesCollection2>(&m_page.window, frames);
}
HRESULT FakeDocument::get_documentElement(IHTMLElement** element)
{
    return Give<IHTMLElement>(&m_page.root, element);
}
HRESULT FakeWindow::item(LONG index, IDispatch** frame)
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    if (index < 0 || size_t(index) >= m_page.frames.size())
        return E_FAIL;
    return Give<IDispatch>(static_cast<IHTMLWindow2*>(&m_page.frames[size_t(index)]->window), frame);
}
HRESULT FakeWindow::get_length(LONG* length)
{
    *length = LONG(m_page.frames.size());
    return S_OK;
}
HRESULT FakeWindow::get_document(IHTMLDocument2** document)
{
    return Give<IHTMLDocument2>(&m_page.document, document);
}
HRESULT FakeWindow::scroll(LONG, LONG y)
{
    // The position is set as given, and scrollBy adds to it. Neither limits it to the page's
    // height, so scrollTop shows exactly what the wrapper asked for.
    m_page.Scrolling().scrollTop = y;
    return S_OK;
}
HRESULT FakeWindow::scrollBy(LONG, LONG y)
{
    m_page.Scrolling().scrollTop += y;
    return S_OK;
}

// The fake library function is a plain function without a context argument, so it finds the
// current page here. Null makes it fail.
FakePage* g_page = nullptr;
// Ties the two halves together: the window answers with this number, and the fake library function
// accepts no other.
constexpr LRESULT kPageAnswer = 77;

// Stands in for the library call that turns a window's answer into an object. It fails with a null
// object unless the answer, the page and the requested interface all fit; otherwise the reference
// is taken by QueryInterface and belongs to the caller.
HRESULT FakeObjectFromLresult(LRESULT result, REFIID iid, WPARAM, void** object)
{
    *object = nullptr;
    if (result != kPageAnswer || !g_page || !(iid == IID_IHTMLDocument))
        return E_FAIL;
    return g_page->document.QueryInterface(iid, object);
}

LRESULT BrowserViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Registering the same name again returns the same number, so this matches the message of
    // whoever registered that name.
    if (message == RegisterWindowMessageW(L"WM_HTML_GETOBJECT"))
        return kPageAnswer;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The browser view: a popup of 400 x 300 at (300, 200), placed exactly (override-redirect).
constexpr RECT kView{300, 200, 700, 500};

// Keeps handling events until the time is over, rather than just sleeping, so that window and
// cursor changes can take effect.
void Pump(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(10);
    }
}

// Answers "0" for whatever option is asked, so that delays read from the options do not slow the
// tests down.
class NoDelay : public CProgramOptions
{
public:
    NoDelay() : CProgramOptions(false) {}
    _variant_t GetValue(LPCWSTR, bool) override { return _variant_t(L"0"); }
};

class NetBrowserGui : public snaptest::WxTestSuite
{
protected:
    void SetUp() override
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = BrowserViewProc;
        wc.lpszClassName = L"Internet Explorer_Server";
        // The class stays registered for the whole process, and a second registration of the name
        // would fail; the static makes this run once for all tests of the suite.
        static const ATOM atom = RegisterClassExW(&wc);
        ASSERT_NE(atom, 0);
        m_view = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"Internet Explorer_Server", L"page",
                                 WS_POPUP | WS_VISIBLE, kView.left, kView.top, kView.right - kView.left,
                                 kView.bottom - kView.top, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_view, nullptr);
        Pump(100);
        // The function goes through a plain function pointer type on its way to FARPROC, as its
        // real signature differs from that one.
        snap::InstallModule(L"OLEACC.DLL",
                            {{"ObjectFromLresult", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(
                                                       &FakeObjectFromLresult))}});
        // A standards-mode page of 3000 rows, shown in 380 x 250 at (2, 2) of the view.
        m_page.window.screenLeft = kView.left;
        m_page.window.screenTop = kView.top;
        m_page.root.scrollHeight = 3000;
        m_page.root.clientHeight = 250;
        m_page.root.clientWidth = 380;
        m_page.root.clientLeft = m_page.root.clientTop = 2;
        // The body has figures of its own, 400 x 300, so a test can tell from the rectangle and
        // the step which element was taken.
        m_page.body.scrollHeight = 3000;
        m_page.body.clientHeight = 300;
        m_page.body.clientWidth = 400;
        g_page = &m_page;
        // Counting starts afresh for each test, so a leftover from an earlier one can't hide or
        // cause a failure.
        g_references = 0;
        // The cursor decides which frame is entered; this point lies in the view, and the page has
        // no frames yet.
        SetCursorPos(kView.left + 10, kView.top + 10);
    }
    void TearDown() override
    {
        // An empty list of functions takes the library away again. The page pointer is cleared
        // before the window goes, so nothing can ask for the page any more.
        snap::InstallModule(L"OLEACC.DLL", {});
        g_page = nullptr;
        if (m_view)
            DestroyWindow(m_view);
    }

    HWND m_view = nullptr;
    FakePage m_page;
};
} // namespace

TEST_F(NetBrowserGui, StandardsPageScrollsItsDocumentElementByNineTenthsOfTheView)
{
    NoDelay options;
    ScrollCapture capture(&options);
    CWindowWithNetBrowserWrapper wrapper(capture);
    ASSERT_EQ(wrapper.Accepts(m_view), 1);
    wrapper.Attach(m_view);
    RECT view{};
    // In the view's own coordinates: from the element's border at (2, 2), 2 + 380 = 382 and 2 +
    // 250 = 252.
    EXPECT_EQ(wrapper.GetViewRect(view), (RECT{2, 2, 382, 252}));
    // Nine tenths of the 250 visible rows is 225, so 25 rows stay in view from one step to the
    // next. The steps number 2750 / 225 = 12, rounded down.
    EXPECT_EQ(wrapper.GetStep(), 225);
    EXPECT_EQ(wrapper.GetStepCount(), (3000 - 250) / 225);
    RECT r{};
    // The rectangle is as wide as the view but runs over the full height, 2 + 3000 = 3002.
    EXPECT_EQ(wrapper.GetDocumentRect(r), (RECT{2, 2, 382, 3002}));
    // The strip is what one step brings in at the bottom: 252 - 225 = 27 is its top.
    EXPECT_EQ(wrapper.GetStepStrip(r), (RECT{2, 27, 382, 252}));
    // The view (300 rows) is higher than the element (250): not for step detection.
    EXPECT_EQ(wrapper.IsReady(0), 0);
    EXPECT_EQ(wrapper.IsReady(1), 1);
    EXPECT_EQ(wrapper.ScrollDown(), 1);
    EXPECT_EQ(m_page.root.scrollTop, 225);
    EXPECT_EQ(m_page.body.scrollTop, 0);
    // Set directly to get near the end: the view then reaches row 2700 + 250 = 2950 of 3000, and
    // the last strip starts at 252 - 50 = 202.
    m_page.root.scrollTop = 2700;
    // 50 rows are left below the view.
    EXPECT_EQ(wrapper.GetLastStrip(r), (RECT{2, 202, 382, 252}));
    EXPECT_EQ(wrapper.ScrollToTop(), 1);
    EXPECT_EQ(m_page.root.scrollTop, 0);
    EXPECT_EQ(wrapper.Detach(), 1);
    EXPECT_EQ(g_references, 0) << "references kept after Detach";
    // With its objects given back, the wrapper has no page to measure and reports no steps.
    EXPECT_EQ(wrapper.GetStepCount(), 0);
}

TEST_F(NetBrowserGui, QuirksPageScrollsItsBodyAndTheFrameUnderTheCursorIsEntered)
{
    NoDelay options;
    ScrollCapture capture(&options);
    // Without a document element that shows anything, the body scrolls.
    m_page.standards = false;
    // A height of 0 is what makes the wrapper pass over the document element; the standards flag
    // only tells the fake window which element to move.
    m_page.root.clientHeight = 0;
    {
        CWindowWithNetBrowserWrapper wrapper(capture);
        ASSERT_EQ(wrapper.Accepts(m_view), 1);
        wrapper.Attach(m_view);
        RECT view{};
        // The body has no border offset here, so the rectangle starts at (0, 0) and fills the
        // whole view.
        EXPECT_EQ(wrapper.GetViewRect(view), (RECT{0, 0, 400, 300}));
        wrapper.ScrollDown();
        // Nine tenths of 300 rows is 270.
        EXPECT_EQ(m_page.body.scrollTop, 270);
        // The element is as high as the view here, unlike the 250 rows of the standards page, so
        // it is ready for step detection too.
        EXPECT_EQ(wrapper.IsReady(0), 1);
        wrapper.Detach();
    }
    EXPECT_EQ(g_references, 0);

    // A frame of 200 x 100 at (50, 60) of the view, holding the cursor, which holds another
    // of 100 x 50 at (20, 10) of it, away from the cursor.
    FakePage frame, inner;
    frame.window.screenLeft = kView.left + 50;
    frame.window.screenTop = kView.top + 60;
    frame.root.scrollHeight = 1000;
    frame.root.clientHeight = 100;
    frame.root.clientWidth = 200;
    inner.window.screenLeft = kView.left + 70;
    inner.window.screenTop = kView.top + 70;
    inner.root.scrollHeight = 500;
    inner.root.clientHeight = 50;
    inner.root.clientWidth = 100;
    frame.frames.push_back(&inner);
    m_page.frames.push_back(&frame);
    // The first part left the body at 270; back at 0, it shows below that the outer page does not
    // move.
    m_page.body.scrollTop = 0;
    // The cursor is at (500, 340) on the screen. The frame covers (350, 260) to (550, 360) and
    // holds it; the inner one ends at (470, 320) and does not.
    SetCursorPos(kView.left + 200, kView.top + 140);
    Pump(50);
    {
        CWindowWithNetBrowserWrapper wrapper(capture);
        ASSERT_EQ(wrapper.Accepts(m_view), 1);
        wrapper.Attach(m_view);
        RECT view{};
        // The frame's rectangle is given relative to the view, not to the screen: 50 + 200 = 250
        // and 60 + 100 = 160.
        EXPECT_EQ(wrapper.GetViewRect(view), (RECT{50, 60, 250, 160}));
        wrapper.ScrollDown();
        // The step follows the frame's own height, nine tenths of 100, and only the frame moves.
        EXPECT_EQ(frame.root.scrollTop, 90);
        EXPECT_EQ(inner.root.scrollTop, 0);
        EXPECT_EQ(m_page.body.scrollTop, 0);
    }
    // Detach was not called this time, so the end of the block has to give the references back
    // through the wrapper's destructor.
    EXPECT_EQ(g_references, 0) << "references kept after destruction";
}

TEST_F(NetBrowserGui, ChosenForTheBrowserViewOnlyWhileTheLibraryIsThere)
{
    NoDelay options;
    ScrollCapture capture(&options);
    // The window is set on the capture, which then has to pick the wrapper by itself, where the
    // other tests attach one directly.
    capture.SetWindow(m_view);
    ASSERT_EQ(capture.ChooseWrapper(), 1);
    EXPECT_NE(dynamic_cast<CWindowWithNetBrowserWrapper*>(capture.GetChosenWrapper()), nullptr);
    // In screen coordinates this time: the view's corner at (300, 200) is added, which gives (302,
    // 202) to (682, 452).
    EXPECT_EQ(capture.GetScrollAreaRect(),
              (RECT{kView.left + 2, kView.top + 2, kView.left + 382, kView.top + 252}));
    // The window stays the same and only the library goes; choosing again must drop the earlier
    // wrapper's area and leave an empty rectangle.
    snap::InstallModule(L"OLEACC.DLL", {});
    EXPECT_EQ(capture.ChooseWrapper(), 0);
    EXPECT_EQ(capture.GetScrollAreaRect(), RECT{});
}
