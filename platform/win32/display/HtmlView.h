// An HTML view of the layer: a child window that shows an HTML file with the desktop
// toolkit's own HTML renderer (wxHtmlWindow: HTML 3-era markup, no scripts, no style
// sheets), in place of the system's web browser control, which is not here.
//
// Events, on the GUI thread: click(id) for a click on a link, with the id attribute of its
// <a> element (empty when it has none) - clicks outside links report an empty id too;
// navigateComplete() and then load() once a file has been shown. Links are not followed:
// what a click does is the owner's business.
//
// CreateHtmlView makes the view as a child of parent at rect (client pixels) with the
// control id; nullptr when parent is not a window of the layer. HtmlViewNavigate shows the
// file: FALSE (ERROR_FILE_NOT_FOUND) when it cannot be read, the events then stay away.
// The view goes with DestroyWindow or with its parent. GUI thread only.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>

namespace snap
{
struct HtmlViewEvents
{
    std::function<void(const std::wstring& id)> click;
    std::function<void()> navigateComplete;
    std::function<void()> load;
};

HWND CreateHtmlView(HWND parent, const RECT& rect, int id, HtmlViewEvents events);
BOOL HtmlViewNavigate(HWND view, const std::wstring& path);
// The file shown last, empty before the first.
std::wstring HtmlViewLocation(HWND view);
} // namespace snap
