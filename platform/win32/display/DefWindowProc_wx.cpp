// DefWindowProcW: what a window does with a message that its procedure leaves, its icons
// (WM_SETICON) included.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Icon.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/display/detail/WindowText.h"
#include "platform/win32/display/detail/X11Windows.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <string>
#include <vector>
#include <wx/icon.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/toplevel.h>

using namespace snap::windows;

namespace
{
struct IconPicture
{
    int width = 0, height = 0;
    std::vector<BYTE> rgba;
};

// The small and the big icon of a window, each once.
std::vector<IconPicture> IconPictures(const Entry& entry)
{
    std::vector<IconPicture> pictures;
    for (int i = 0; i < 2; ++i)
    {
        IconPicture picture;
        if (entry.icons[i] && (i == 0 || entry.icons[1] != entry.icons[0]) &&
            snap::GetIconRgba(entry.icons[i], picture.width, picture.height, picture.rgba))
            pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The icons of a hidden X window as its _NET_WM_ICON, for task bars and window lists.
void ShowIcons(const Entry& entry)
{
    const std::vector<IconPicture> pictures = IconPictures(entry);
    std::vector<snap::x11::IconImage> images;
    for (const IconPicture& picture : pictures)
        images.push_back({picture.width, picture.height, picture.rgba.data()});
    snap::x11::SetWindowIcons(entry.xid, images.data(), static_cast<int>(images.size()));
}

// The icons of one of our top-level windows: wx hands them to GTK, which keeps them as the
// window's _NET_WM_ICON from the time it is mapped.
void ShowIcons(const Entry& entry, wxTopLevelWindow& top)
{
    wxIconBundle bundle;
    for (const IconPicture& picture : IconPictures(entry))
    {
        const size_t pixels = static_cast<size_t>(picture.width) * picture.height;
        wxImage image(picture.width, picture.height, false);
        image.InitAlpha();
        for (size_t i = 0; i < pixels; ++i)
        {
            image.GetData()[3 * i] = picture.rgba[4 * i];
            image.GetData()[3 * i + 1] = picture.rgba[4 * i + 1];
            image.GetData()[3 * i + 2] = picture.rgba[4 * i + 2];
            image.GetAlpha()[i] = picture.rgba[4 * i + 3];
        }
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image));
        bundle.AddIcon(icon);
    }
    top.SetIcons(bundle);
}
} // namespace

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        return 0;
    switch (message)
    {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_QUERYENDSESSION:
        // A window with no answer of its own lets the session end.
        return TRUE;
    case WM_ERASEBKGND:
    {
        // The class's background brush, when it has one.
        WNDCLASSEXW wc{};
        RECT client{};
        if (!GetClassInfoExW(nullptr, entry->className.c_str(), &wc) || !wc.hbrBackground ||
            !GetClientRect(window, &client))
            return 0;
        return FillRect(reinterpret_cast<HDC>(wParam), &client, wc.hbrBackground);
    }
    case WM_SYSCOMMAND:
        if (entry->kind == Kind::Desktop && (wParam & 0xFFF0) == SC_HOTKEY)
            ActivateWindow(reinterpret_cast<HWND>(lParam));
        else if ((wParam & 0xFFF0) == SC_CLOSE)
            SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT:
    {
        entry->title = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
        if (entry->wx)
            entry->wx->SetLabel(wxString(entry->title));
        else if (entry->kind == Kind::Hidden)
        {
            snap::x11::SetHiddenWindowTitle(entry->xid, entry->title);
            ServeTitle(window, *entry);
        }
        return TRUE;
    }
    case WM_SETICON:
    {
        const size_t which = wParam == ICON_BIG ? 1 : 0;
        HICON previous = entry->icons[which];
        entry->icons[which] = reinterpret_cast<HICON>(lParam);
        if (entry->kind == Kind::Hidden)
            ShowIcons(*entry);
        else if (auto* top = dynamic_cast<wxTopLevelWindow*>(entry->wx))
            ShowIcons(*entry, *top);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(entry->icons[wParam == ICON_BIG ? 1 : 0]);
    case WM_NCHITTEST:
    {
        // The client area answers as such, the rest of the window is its border.
        const POINT at{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                       static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
        RECT outer{}, client{};
        POINT origin{};
        if (!GetWindowRect(window, &outer) || at.x < outer.left || at.x >= outer.right || at.y < outer.top ||
            at.y >= outer.bottom)
            return HTNOWHERE;
        if (GetClientRect(window, &client) && snap::detail::GetClientOrigin(window, &origin) &&
            at.x >= origin.x && at.x < origin.x + client.right && at.y >= origin.y &&
            at.y < origin.y + client.bottom)
            return HTCLIENT;
        return HTBORDER;
    }
    case WM_MOUSEWHEEL:
        // A notch that the focus window leaves goes up to its parent, as on Windows.
        return entry->parent ? SendMessageW(entry->parent, message, wParam, lParam) : 0;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
    {
        const std::wstring text = entry->wx ? entry->wx->GetLabel().ToStdWstring()
                                  : entry->kind == Kind::Foreign
                                      ? snap::x11::GetForeignWindowTitle(entry->xid)
                                      : entry->title;
        return snap::detail::AnswerTextMessage(text, message, wParam, lParam);
    }
    default:
        return 0;
    }
}
