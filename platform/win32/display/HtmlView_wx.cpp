/*
 * Puts a wxHtmlWindow behind a window handle of the layer and turns its clicks and loads into the
 * owner's callbacks. While a page is parsed, the tag handler stores each link's id in the link
 * itself; a click later reads it back from there. Creation enters the view in a map from handle to
 * view, through which navigation and the location query find it, and the view's destroy event
 * takes it out again.
 */
#include "platform/win32/display/HtmlView.h"

#include "platform/win32/display/Window.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/headless/Path.h"

#include <map>
#include <wx/html/htmlwin.h>
#include <wx/html/winpars.h>

namespace
{
// The <a> element with its id carried in the link's target, which wxHTML keeps with every
// cell of the link (frames, the target's own use, do not exist in wxHTML).
class LinkWithId : public wxHtmlWinTagHandler
{
public:
    wxString GetSupportedTags() override { return wxS("A"); }
    bool HandleTag(const wxHtmlTag& tag) override
    {
        wxString href;
        // An <a> without HREF is no link: returning false tells the parser that the contents were
        // not parsed here, so it goes on to parse them as ordinary text.
        if (!tag.GetParamAsString(wxS("HREF"), &href))
            return false;
        wxString id;
        tag.GetParamAsString(wxS("ID"), &id);
        // Link, colour and underlining are running state of the parser, so they are saved here and
        // put back after the contents; otherwise the rest of the page would look and act like the
        // link.
        const wxHtmlLinkInfo oldLink = m_WParser->GetLink();
        const wxColour oldColour = m_WParser->GetActualColor();
        const int oldUnderlined = m_WParser->GetFontUnderlined();
        m_WParser->SetActualColor(m_WParser->GetLinkColor());
        // Setting the parser's colour only affects what it creates later; the inserted colour and
        // font cells are what switch the drawing at this point of the text.
        m_WParser->GetContainer()->InsertCell(new wxHtmlColourCell(m_WParser->GetLinkColor()));
        m_WParser->SetFontUnderlined(true);
        m_WParser->GetContainer()->InsertCell(new wxHtmlFontCell(m_WParser->CreateCurrentFont()));
        m_WParser->SetLink(wxHtmlLinkInfo(href, id));
        ParseInner(tag);
        m_WParser->SetLink(oldLink);
        // The underline must be reset before CreateCurrentFont, which builds the font from the
        // parser's present state.
        m_WParser->SetFontUnderlined(oldUnderlined);
        m_WParser->GetContainer()->InsertCell(new wxHtmlFontCell(m_WParser->CreateCurrentFont()));
        m_WParser->SetActualColor(oldColour);
        m_WParser->GetContainer()->InsertCell(new wxHtmlColourCell(oldColour));
        return true;
    }
};

class View : public wxHtmlWindow
{
public:
    View(wxWindow* parent, const wxPoint& at, const wxSize& size, snap::HtmlViewEvents events)
        : wxHtmlWindow(parent, wxID_ANY, at, size, wxHW_SCROLLBAR_AUTO | wxBORDER_NONE),
          m_events(std::move(events))
    {
        // The parser owns the handler from here on and deletes it.
        GetParser()->AddTagHandler(new LinkWithId);
    }
    // The base method is deliberately not called, since it would load the link's address.
    void OnLinkClicked(const wxHtmlLinkInfo& link) override
    {
        m_linkClicked = true;
        if (m_events.click)
            m_events.click(link.GetTarget().ToStdWstring());
    }
    // The base call reaches OnLinkClicked when the cell belongs to a link. The flag, cleared
    // beforehand, shows whether that happened, so a link without an id is reported once and not a
    // second time as a click outside links.
    bool OnCellClicked(wxHtmlCell* cell, wxCoord x, wxCoord y, const wxMouseEvent& event) override
    {
        m_linkClicked = false;
        const bool handled = wxHtmlWindow::OnCellClicked(cell, x, y, event);
        if (!m_linkClicked && m_events.click)
            m_events.click(std::wstring());
        return handled;
    }
    snap::HtmlViewEvents& Events() { return m_events; }
    std::wstring location;

private:
    snap::HtmlViewEvents m_events;
    bool m_linkClicked = false;
};

// The pointers do not own the views; wx deletes a view with its parent or on its own destruction.
std::map<HWND, View*> g_views;

LRESULT ViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}
} // namespace

namespace snap
{
HWND CreateHtmlView(HWND parent, const RECT& rect, int id, HtmlViewEvents events)
{
    wxWindow* parentWx = GetWxWindow(parent);
    if (!parentWx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto* view = new View(parentWx, wxPoint(rect.left, rect.top),
                          wxSize(rect.right - rect.left, rect.bottom - rect.top), std::move(events));
    const HWND handle = detail::RegisterControlWindow(view, parent, L"SnapHtmlView", WS_CHILD | WS_VISIBLE, 0,
                                                      id, &ViewProc, L"");
    g_views[handle] = view;
    view->Bind(wxEVT_DESTROY,
               [handle, view](wxWindowDestroyEvent& event)
               {
                   // Destroy events of child windows travel up to their parents, so the entry is
                   // erased only when the view itself is going.
                   if (event.GetWindow() == view)
                       g_views.erase(handle);
                   event.Skip();
               });
    return handle;
}

BOOL HtmlViewNavigate(HWND window, const std::wstring& path)
{
    const auto it = g_views.find(window);
    if (it == g_views.end())
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    View* view = it->second;
    if (!IsRegularFile(path) || !view->LoadFile(wxFileName(wxString(path))))
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // Set before the callbacks run, so that a handler asking for the location gets the new file. A
    // failed load returns earlier and leaves the old location.
    view->location = path;
    // Copies: a handler may navigate again, which must not pull the functions from under it.
    const HtmlViewEvents events = view->Events();
    // If this handler navigates from A to B, B's two events run inside it, and load for A follows
    // last.
    if (events.navigateComplete)
        events.navigateComplete();
    if (events.load)
        events.load();
    return TRUE;
}

// An unknown handle gives an empty string and, unlike HtmlViewNavigate, leaves the last error
// alone.
std::wstring HtmlViewLocation(HWND window)
{
    const auto it = g_views.find(window);
    return it == g_views.end() ? std::wstring() : it->second->location;
}
} // namespace snap
