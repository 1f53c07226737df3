// The window table and the life of windows: classes, CreateWindowExW and DestroyWindow, the
// handles of wx windows, of our other programs' windows and of other programs' X windows,
// and the table's questions (parents, children, finding by title).
#include "platform/win32/display/Window.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/display/detail/ScrolledClient.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/WindowLoop.h"
#include "platform/win32/display/detail/WindowTable.h"
#include "platform/win32/display/detail/X11Windows.h"
#include "platform/win32/headless/CString.h"
#include "platform/win32/headless/WindowTransport.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <map>
#include <memory>
#include <vector>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/window.h>

using namespace snap::windows;

namespace
{
// A registered class. The class name pointer inside wc points into name, so the two must stay
// together; a std::map does not move its elements, which keeps that pointer valid.
struct ClassEntry
{
    std::wstring name;
    WNDCLASSEXW wc{};
};

std::map<std::wstring, ClassEntry> g_classes;
// The handle given out for another program's window of this title, so that finding it again gives
// the same handle.
std::map<std::wstring, uintptr_t> g_remoteByTitle;
// Handles given out for foreign X windows. An entry counts only while g_windows still holds its
// handle, which HandleOfXWindow checks.
std::map<unsigned long, uintptr_t> g_foreignByXid;
// Handles count up in steps of 4 from here and are never reused.
uintptr_t g_nextHandle = 0x10000;
uintptr_t g_desktop = 0;

// Folds a class name to lower case, so "Edit" and "EDIT" share one key in g_classes. The name must
// not be null.
std::wstring ClassKey(const wchar_t* name)
{
    std::wstring key(name);
    for (wchar_t& c : key)
        c = snap::ToLowerChar(c);
    return key;
}
} // namespace

namespace snap::windows
{
// Guards the tables of windows and classes. It is recursive because FindWindowW, GetDesktopWindow
// and HandleOfXWindow hold it while they call AddEntry, which locks it again.
std::recursive_mutex g_lock;
std::map<uintptr_t, std::shared_ptr<Entry>> g_windows;

// Returns shared ownership, so a caller's entry stays valid even if the window is forgotten
// meanwhile. Entries being destroyed are still found; callers that mind must test destroying
// themselves.
std::shared_ptr<Entry> Lookup(HWND window)
{
    std::lock_guard lock(g_lock);
    const auto it = g_windows.find(ToId(window));
    return it == g_windows.end() ? nullptr : it->second;
}

std::shared_ptr<Entry> LookupOrFail(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return entry;
}

// Gives the entry the next handle: the first is 0x10000, the second 0x10004. Entries may still be
// filled in afterwards, since the table shares them with the caller.
HWND AddEntry(std::shared_ptr<Entry> entry)
{
    std::lock_guard lock(g_lock);
    const uintptr_t id = g_nextHandle;
    g_nextHandle += 4;
    g_windows[id] = std::move(entry);
    return ToHandle(id);
}

void Forget(HWND window)
{
    std::lock_guard lock(g_lock);
    g_windows.erase(ToId(window));
}
} // namespace snap::windows

namespace
{
// The selection windows of the capture side: top-level, top-most tool popups without a
// caption or sizing border. No window manager places or focuses them.
bool IsSelectionPopup(DWORD style, DWORD exStyle, HWND parent)
{
    constexpr DWORD kTopTool = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    return !parent && (style & WS_POPUP) && !(style & (WS_CAPTION | WS_THICKFRAME)) &&
           (exStyle & kTopTool) == kTopTool;
}

// The other popups over the screen: owned by another window, or sizable by a border that no
// window manager draws.
bool IsOwnedPopup(DWORD style, DWORD exStyle, HWND parent)
{
    constexpr DWORD kTopTool = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    return (style & WS_POPUP) && !(style & WS_CAPTION) && (exStyle & kTopTool) == kTopTool &&
           (parent || (style & WS_THICKFRAME));
}

// Translates Windows style bits to those of a wx frame. WS_CAPTION is made of two bits, WS_BORDER
// and WS_DLGFRAME, so a title bar needs both; one of them alone gives just a simple border.
long FrameStyle(DWORD style, DWORD exStyle)
{
    long wxStyle = 0;
    if ((style & WS_CAPTION) == WS_CAPTION)
        wxStyle |= wxCAPTION;
    else if (style & (WS_BORDER | WS_CAPTION))
        wxStyle |= wxBORDER_SIMPLE;
    else
        wxStyle |= wxBORDER_NONE;
    if (style & WS_SYSMENU)
        wxStyle |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (style & WS_THICKFRAME)
        wxStyle |= wxRESIZE_BORDER;
    if (style & WS_MINIMIZEBOX)
        wxStyle |= wxMINIMIZE_BOX;
    if (style & WS_MAXIMIZEBOX)
        wxStyle |= wxMAXIMIZE_BOX;
    if (exStyle & WS_EX_TOOLWINDOW)
        wxStyle |= wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR;
    if (exStyle & WS_EX_TOPMOST)
        wxStyle |= wxSTAY_ON_TOP;
    return wxStyle;
}

// Windows' CW_USEDEFAULT and any negative size mean "let the system choose".
wxSize RequestedSize(int width, int height)
{
    // Zero counts as unset too, because -1 is the default size in wx: a width of 0 and a height of
    // 300 become (-1, 300).
    return wxSize(width > 0 && width != static_cast<int>(0x80000000) ? width : -1,
                  height > 0 && height != static_cast<int>(0x80000000) ? height : -1);
}

// Windows asks a window for its tracking limits before the user sizes it; the minimum
// becomes the frame's minimum size here.
void ApplyMinMaxInfo(HWND window, const Entry& entry)
{
    // The structure starts zeroed, so a limit the procedure leaves alone stays 0 and is not
    // applied. The axes are independent: a minimum of 300 by 0 becomes (300, -1), which limits the
    // width only. The maximum is treated the same way.
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    if (entry.wx && (info.ptMinTrackSize.x > 0 || info.ptMinTrackSize.y > 0))
        entry.wx->SetMinSize(wxSize(info.ptMinTrackSize.x > 0 ? info.ptMinTrackSize.x : -1,
                                    info.ptMinTrackSize.y > 0 ? info.ptMinTrackSize.y : -1));
    if (entry.wx && (info.ptMaxTrackSize.x > 0 || info.ptMaxTrackSize.y > 0))
        entry.wx->SetMaxSize(wxSize(info.ptMaxTrackSize.x > 0 ? info.ptMaxTrackSize.x : -1,
                                    info.ptMaxTrackSize.y > 0 ? info.ptMaxTrackSize.y : -1));
}

} // namespace

namespace snap::detail
{

// Lists the parentless windows marked madeHere, hidden ones included, in handle order. Wx windows
// that merely got a handle through HandleOf are not marked there.
std::vector<HWND> TopLevelWindows()
{
    std::lock_guard lock(g_lock);
    std::vector<HWND> windows;
    for (const auto& [id, entry] : g_windows)
        if (!entry->destroying && !entry->parent && entry->madeHere &&
            (entry->kind == Kind::Hidden || entry->kind == Kind::Wx))
            windows.push_back(ToHandle(id));
    return windows;
}
} // namespace snap::detail

namespace snap
{
namespace
{
// Finds the handle of a wx window or makes one. The parent comes as a pointer so that "not given"
// differs from "given as null": when it is not given, it is derived from the wx parent, which may
// make handles all the way up the ancestors.
HWND HandleOf(wxWindow* window, const HWND* parent)
{
    if (!window)
        return nullptr;
    {
        std::lock_guard lock(g_lock);
        // A window may consist of an outer window, an inner client and a frame; matching any of
        // these keeps one handle for them all.
        for (const auto& [id, entry] : g_windows)
            if ((entry->wx == window || entry->client == window || entry->frame == window) &&
                !entry->destroying)
                return ToHandle(id);
    }
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Wx;
    entry->wx = window;
    entry->parent = parent ? *parent : (window->GetParent() ? GetWindowHandle(window->GetParent()) : nullptr);
    const HWND handle = AddEntry(entry);
    // Wx may delete the window without DestroyWindow being called, so the handle's timers, focus
    // and table entry are cleaned up here.
    window->Bind(wxEVT_DESTROY,
                 [handle, window](wxWindowDestroyEvent& event)
                 {
                     // Destroy events propagate up from children, so one that belongs to a
                     // descendant must not retire this handle.
                     if (event.GetWindow() == window)
                     {
                         // When destroying is already set, DestroyWindow is under way and does
                         // this cleanup itself; forgetting the handle here would take it away
                         // before WM_NCDESTROY is sent.
                         std::shared_ptr<Entry> gone = Lookup(handle);
                         if (gone && !gone->destroying)
                         {
                             *gone->alive = false;
                             KillTimersOf(handle);
                             if (g_focus == handle)
                                 g_focus = nullptr;
                             Forget(handle);
                         }
                     }
                     event.Skip();
                 });
    return handle;
}
} // namespace

HWND GetWindowHandle(wxWindow* window)
{
    return HandleOf(window, nullptr);
}

namespace detail
{
// The given parent matters only when the window has no handle yet; an existing entry keeps the
// parent it has.
HWND AdoptWxWindow(wxWindow* window, HWND parent)
{
    return HandleOf(window, &parent);
}
} // namespace detail

// Gives null for hidden, foreign, remote and desktop entries, and also once DestroyWindow has
// cleared the pointer.
wxWindow* GetWxWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->kind == Kind::Wx ? entry->wx : nullptr;
}
} // namespace snap

// Registers a class under its case-folded name. A wrong cbSize, an empty name or a name already
// taken fails and leaves the table unchanged.
ATOM RegisterClassExW(const WNDCLASSEXW* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || wc->cbSize != sizeof(WNDCLASSEXW))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard lock(g_lock);
    const std::wstring key = ClassKey(wc->lpszClassName);
    if (g_classes.count(key))
    {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    ClassEntry& entry = g_classes[key];
    entry.name = wc->lpszClassName;
    entry.wc = *wc;
    // The copied structure still points at the caller's string, which may not outlive the call, so
    // it is redirected to the entry's own copy. The menu name is dropped for want of such a copy.
    entry.wc.lpszClassName = entry.name.c_str();
    entry.wc.lpszMenuName = nullptr;
    // The count already includes the new class, so the first one gets 0xC001.
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

// The copy handed out has a class name pointer into the table, not into the caller's string. A
// null wc just tests whether the class exists.
BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc)
{
    std::lock_guard lock(g_lock);
    const auto it = className ? g_classes.find(ClassKey(className)) : g_classes.end();
    if (it == g_classes.end())
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    if (wc)
        *wc = it->second.wc;
    return TRUE;
}

// Creates a window in a fixed order: predefined controls are tried first, then the class is looked
// up, the entry gets its handle, the native window is made and bound, and WM_CREATE is sent. Size
// limits and showing come after that, as the procedure may refuse the window.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // A window whose parent is the desktop is a top-level window.
    if (parent && parent == GetDesktopWindow())
        parent = nullptr;
    // On Windows a class name whose upper bits are zero is an atom rather than a pointer to text,
    // so it must not be read as a string here.
    if ((style & WS_CHILD) && parent && parent != HWND_MESSAGE && className &&
        (reinterpret_cast<ULONG_PTR>(className) >> 16) != 0)
    {
        bool handled = false;
        const HWND control = snap::detail::CreatePredefinedControl(
            exStyle, className, 0, windowName, style, x, y, width, height, parent,
            static_cast<int>(reinterpret_cast<UINT_PTR>(menu)), &handled);
        // Handled with a null control means that the creation failed, which goes back to the
        // caller; not handled means that the class is looked up among the registered ones.
        if (handled)
            return control;
    }
    WNDCLASSEXW wc{};
    if (!GetClassInfoExW(instance, className, &wc))
        return nullptr;
    // A parentless window with no style bits at all is treated like a message window. Such windows
    // get a hidden X window instead of a wx one, so they work before wxTheApp exists.
    const bool message = parent == HWND_MESSAGE || (!parent && style == 0 && exStyle == 0);
    std::shared_ptr<Entry> parentEntry;
    if (!message && parent)
    {
        parentEntry = LookupOrFail(parent);
        if (!parentEntry)
            return nullptr;
    }
    if (!message && !wxTheApp)
    {
        SetLastError(ERROR_NOT_READY);
        return nullptr;
    }
    if (!message)
        WatchActivation();
    // The entry goes into the table before the native window exists, because the event handlers
    // bound below and the window procedure find it through its handle.
    auto entry = std::make_shared<Entry>();
    entry->title = windowName ? windowName : L"";
    entry->className = wc.lpszClassName;
    entry->style = style;
    entry->exStyle = exStyle;
    entry->proc = wc.lpfnWndProc;
    entry->parent = message ? nullptr : parent;
    entry->madeHere = true;
    if (style & WS_CHILD)
        entry->id = static_cast<int>(reinterpret_cast<UINT_PTR>(menu));
    // Negative sizes count as 0 here: x 10 with width 100 gives a right edge of 110, and with
    // width -1 a right edge of 10.
    entry->rect = RECT{x, y, x + (width > 0 ? width : 0), y + (height > 0 ? height : 0)};
    const HWND handle = AddEntry(entry);
    if (message)
    {
        entry->kind = Kind::Hidden;
        entry->xid = snap::x11::CreateHiddenWindow(entry->title);
        ServeTitle(handle, *entry);
    }
    else
    {
        entry->kind = Kind::Wx;
        // The branches below run from special to general: a child of a wx window, a selection
        // popup, an owned or sizable popup, and last an ordinary frame. The popups fall back to
        // (0, 0) without a position, since no window manager will place them.
        wxWindow* parentWx = parentEntry ? parentEntry->wx : nullptr;
        const wxPoint at(x == static_cast<int>(0x80000000) ? -1 : x,
                         y == static_cast<int>(0x80000000) ? -1 : y);
        if ((style & WS_CHILD) && parentWx)
            entry->wx = new wxWindow(parentWx, wxID_ANY, at, RequestedSize(width, height), wxBORDER_NONE);
        else if (IsSelectionPopup(style, exStyle, parent))
        {
            entry->selection = true;
            entry->wx = new wxFrame(nullptr, wxID_ANY, wxString(entry->title),
                                    at == wxDefaultPosition ? wxPoint(0, 0) : ToRoot(at.x, at.y),
                                    RequestedSize(width, height), FrameStyle(style, exStyle));
            snap::detail::MakeOverrideRedirect(entry->wx);
        }
        else if (IsOwnedPopup(style, exStyle, parent))
        {
            entry->popup = true;
            entry->sizable = (style & WS_THICKFRAME) != 0;
            // No frame of a window manager: the window is as large as its client area.
            entry->wx = new wxFrame(
                parentWx ? wxGetTopLevelParent(parentWx) : nullptr, wxID_ANY, wxString(entry->title),
                at == wxDefaultPosition ? wxPoint(0, 0) : ToRoot(at.x, at.y), RequestedSize(width, height),
                FrameStyle(style & ~WS_THICKFRAME, exStyle) | wxBORDER_NONE);
            snap::detail::MakeOverrideRedirect(entry->wx);
            // Its own keys while it has the focus itself; its controls deliver theirs.
            snap::detail::DeliverOwnKeys(handle, entry->wx);
            // Losing the capture while a border is being dragged ends the drag by clearing
            // dragEdges. Otherwise the event is passed on, as wx expects a window that captures
            // the mouse to have a handler for it.
            entry->wx->Bind(wxEVT_MOUSE_CAPTURE_LOST,
                            [handle](wxMouseCaptureLostEvent& event)
                            {
                                std::shared_ptr<Entry> self = Lookup(handle);
                                if (self && self->dragEdges)
                                    self->dragEdges = 0;
                                else
                                    event.Skip();
                            });
        }
        else
            // An owned window stays above its owner (GTK makes it transient for the owner).
            entry->wx = new wxFrame(parentWx ? wxGetTopLevelParent(parentWx) : nullptr, wxID_ANY,
                                    wxString(entry->title), at == wxDefaultPosition ? at : ToRoot(at.x, at.y),
                                    RequestedSize(width, height),
                                    FrameStyle(style, exStyle) | (parentWx ? wxFRAME_FLOAT_ON_PARENT : 0));
        // A top-level window with scroll bars gets an inner window that carries them, and that
        // becomes its client.
        if (!(style & WS_CHILD) && (style & (WS_HSCROLL | WS_VSCROLL)))
        {
            // Made at the frame's client size: GTK's bars complain when laid out in less than
            // they need, as they would be in a default-sized child until the frame sizes it.
            entry->client = new wxWindow(entry->wx, wxID_ANY, wxPoint(0, 0), entry->wx->GetClientSize(),
                                         wxBORDER_NONE | ((style & WS_HSCROLL) ? wxHSCROLL : 0) |
                                             ((style & WS_VSCROLL) ? wxVSCROLL : 0));
            snap::detail::BindScrollBars(handle, entry->client);
        }
        // Painting is bound to the inner client if there is one, otherwise to the window itself.
        wxWindow* client = entry->client ? entry->client : entry->wx;
        snap::detail::BindPaint(handle, client);
        BindEvents(handle, entry->wx, client);
        // Without a window manager, the native focus has to be watched to keep g_focus right. A
        // loss clears it only while this window still holds it, because another window may have
        // taken the focus already.
        if (entry->selection)
        {
            BindKeys(handle, entry->wx);
            snap::detail::WatchNativeFocus(entry->wx,
                                           [handle](bool gained)
                                           {
                                               if (gained)
                                                   ChangeFocus(handle);
                                               else if (g_focus == handle)
                                                   ChangeFocus(nullptr);
                                           });
        }
        snap::detail::ApplyCurrentCursor(entry->wx);
    }
    // The fields follow the order of CREATESTRUCTW, which has height before width and y before x.
    // The values are those the caller asked for, not what the native window ended up with.
    CREATESTRUCTW create{
        param,      instance,         menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, wc.lpszClassName, exStyle};
    // A procedure that answers -1 refuses the window. DestroyWindow then still sends WM_DESTROY
    // and WM_NCDESTROY, and the error is set after it so that nothing in the teardown overwrites
    // it.
    if (CallProcedure(entry, handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1)
    {
        DestroyWindow(handle);
        SetLastError(ERROR_CANCELLED);
        return nullptr;
    }
    // The procedure may destroy its own window during WM_CREATE, WM_GETMINMAXINFO or the showing,
    // so IsWindow is asked again before each step and before the handle is returned.
    if (entry->wx && entry->wx->IsTopLevel() && IsWindow(handle))
        ApplyMinMaxInfo(handle, *entry);
    if ((style & WS_VISIBLE) && IsWindow(handle))
        ShowWindow(handle, SW_SHOW);
    return IsWindow(handle) ? handle : nullptr;
}

// Tears a window down from the outside in: WM_DESTROY, the children, timers and focus, the native
// window, WM_NCDESTROY, and last the table entry.
BOOL DestroyWindow(HWND window)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || entry->kind == Kind::Desktop)
        return FALSE;
    if (entry->kind == Kind::Foreign)
    {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Stops the recursion when a procedure calls DestroyWindow again for a window already being
    // destroyed.
    if (entry->destroying)
        return TRUE;
    // As on Windows, a window that goes gives the mouse capture back.
    if (GetCapture() == window)
        ReleaseCapture();
    entry->destroying = true;
    *entry->alive = false;
    // For another program's window just the local handle goes; no message is sent. The title goes
    // as well, so that a later FindWindowW makes a new handle.
    if (entry->kind == Kind::Remote)
    {
        std::lock_guard lock(g_lock);
        g_remoteByTitle.erase(entry->title);
        g_windows.erase(ToId(window));
        return TRUE;
    }
    CallProcedure(entry, window, WM_DESTROY, 0, 0);
    // The children are collected under the lock and destroyed after it is released: destroying one
    // erases it from g_windows, which would upset the loop, and its procedure should not run with
    // the table locked.
    std::vector<HWND> children;
    {
        std::lock_guard lock(g_lock);
        for (const auto& [id, child] : g_windows)
            if (child->parent == window)
                children.push_back(ToHandle(id));
    }
    for (HWND child : children)
        DestroyWindow(child);
    KillTimersOf(window);
    if (g_focus == window)
        g_focus = nullptr;
    entry->listener.reset();
    entry->ownListener.reset();
    if (entry->kind == Kind::Hidden)
        snap::x11::DestroyHiddenWindow(entry->xid);
    else if (entry->wx)
    {
        // Taken before the pointers are cleared. From then on GetWxWindow gives null for this
        // handle, so code run by WM_NCDESTROY does not reach the dying wx window.
        wxWindow* wx = OuterOf(*entry);
        entry->wx = nullptr;
        entry->frame = nullptr;
        // wx deletes a top-level window when the loop next idles, and leaves the last shown
        // one on the screen until then; on Windows it is gone at once.
        if (wx->IsTopLevel())
            wx->Hide();
        wx->Destroy();
    }
    // The handle is still in the table during this last message, so the procedure can read its
    // user data and free what hangs on it.
    CallProcedure(entry, window, WM_NCDESTROY, 0, 0);
    Forget(window);
    return TRUE;
}

// For windows of other programs the table is not enough, since they can vanish unnoticed: the
// transport is asked by title, or the X server by window id.
BOOL IsWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || entry->destroying)
        return FALSE;
    if (entry->kind == Kind::Remote)
        return TransportWindowExists(entry->title) ? TRUE : FALSE;
    if (entry->kind == Kind::Foreign)
        return snap::x11::WindowExists(entry->xid) ? TRUE : FALSE;
    return TRUE;
}

// For a foreign window the parent is read from the X tree on each call. It may turn out to be one
// of our own windows, or get a new handle just by being asked for.
HWND GetParent(HWND window)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (entry && entry->kind == Kind::Foreign)
    {
        const unsigned long parent = snap::x11::ParentWindow(entry->xid);
        return parent ? snap::detail::HandleOfXWindow(parent) : nullptr;
    }
    return entry ? entry->parent : nullptr;
}

// The desktop entry is made on the first call and then kept; DestroyWindow refuses it, so the
// handle stays the same.
HWND GetDesktopWindow()
{
    std::lock_guard lock(g_lock);
    if (!g_desktop)
    {
        auto entry = std::make_shared<Entry>();
        entry->kind = Kind::Desktop;
        g_desktop = ToId(AddEntry(entry));
    }
    return ToHandle(g_desktop);
}

// Searches our own parentless windows first, then other programs' windows by title. A null
// windowName matches any title, while an empty one matches only windows without a title.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName)
{
    const std::wstring title = windowName ? windowName : L"";
    {
        std::lock_guard lock(g_lock);
        for (const auto& [id, entry] : g_windows)
        {
            if (entry->destroying || entry->parent ||
                (entry->kind != Kind::Hidden && entry->kind != Kind::Wx))
                continue;
            if (className && snap::CompareNoCase(entry->className, className) != 0)
                continue;
            // The wx label is the current title of a wx window; the others are compared by the
            // title stored in the entry.
            const std::wstring current = entry->wx ? entry->wx->GetLabel().ToStdWstring() : entry->title;
            if (windowName && snap::CompareNoCase(current, title) != 0)
                continue;
            return ToHandle(id);
        }
    }
    // The transport knows windows by title alone, so a search that names a class, or has no title,
    // ends here.
    if (className || title.empty() || !TransportWindowExists(title))
        return nullptr;
    std::lock_guard lock(g_lock);
    const auto known = g_remoteByTitle.find(title);
    if (known != g_remoteByTitle.end())
        return ToHandle(known->second);
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Remote;
    entry->title = title;
    const HWND handle = AddEntry(entry);
    g_remoteByTitle[title] = ToId(handle);
    return handle;
}

namespace snap::detail
{
// Our own windows are checked first, so that an X id belonging to one of them never gets a second,
// foreign handle. An unknown id gets a new entry without a check that the window exists.
HWND HandleOfXWindow(unsigned long xid)
{
    if (!xid)
        return nullptr;
    std::lock_guard lock(g_lock);
    for (const auto& [id, entry] : g_windows)
    {
        if (entry->destroying)
            continue;
        if ((entry->kind == Kind::Hidden && entry->xid == xid) ||
            (entry->kind == Kind::Wx && entry->wx && entry->wx->IsTopLevel() &&
             NativeWindowId(entry->wx) == xid))
            return ToHandle(id);
    }
    const auto known = g_foreignByXid.find(xid);
    if (known != g_foreignByXid.end() && g_windows.count(known->second))
        return ToHandle(known->second);
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Foreign;
    entry->xid = xid;
    const HWND handle = AddEntry(entry);
    g_foreignByXid[xid] = ToId(handle);
    return handle;
}

// The reverse of HandleOfXWindow. A child wx window gives 0 even if it has a native window,
// because only top-level ones are matched in the other direction.
unsigned long XWindowOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry || entry->destroying)
        return 0;
    if (entry->kind == Kind::Foreign || entry->kind == Kind::Hidden)
        return entry->xid;
    if (entry->kind == Kind::Wx && entry->wx && entry->wx->IsTopLevel())
        return NativeWindowId(entry->wx);
    return 0;
}

bool IsForeignWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->kind == Kind::Foreign;
}

// Judged by kind and not by the madeHere flag, so wx windows that got their handle through
// HandleOf count too.
bool IsWindowMadeHere(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && !entry->destroying && (entry->kind == Kind::Wx || entry->kind == Kind::Hidden);
}

// Direct children only, in creation order. With a null parent it gives the parentless windows,
// including wx windows that TopLevelWindows leaves out for lack of madeHere.
std::vector<HWND> OwnChildWindows(HWND parent)
{
    std::vector<HWND> result;
    std::lock_guard lock(g_lock);
    for (const auto& [id, entry] : g_windows)
        if (!entry->destroying && entry->parent == parent &&
            (entry->kind == Kind::Hidden || entry->kind == Kind::Wx))
            result.push_back(ToHandle(id));
    return result;
}

// The recorded name keeps the spelling used at registration. Without one the X class is asked for,
// which gives an empty string for a child wx window, as it has no X id here.
std::wstring ClassNameOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        return L"";
    if (!entry->className.empty())
        return entry->className;
    const unsigned long xid = XWindowOf(window);
    return xid ? snap::x11::GetForeignWindowClass(xid) : L"";
}

// An entry without a wx window counts as enabled here, whereas IsWindowEnabled answers FALSE for
// it.
bool IsWindowEnabledHere(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    if (!entry)
        return false;
    return !entry->wx || entry->wx->IsEnabled();
}
// Gives a handle to a control whose wx window already exists. Unlike CreateWindowExW it needs no
// registered class and sends no WM_CREATE. The window serves as both outer window and client.
HWND RegisterControlWindow(wxWindow* window, HWND parent, LPCWSTR className, DWORD style, DWORD exStyle,
                           int id, WNDPROC proc, LPCWSTR title)
{
    auto entry = std::make_shared<Entry>();
    entry->kind = Kind::Wx;
    entry->wx = window;
    entry->parent = parent;
    entry->className = className ? className : L"";
    entry->style = style;
    entry->exStyle = exStyle;
    entry->proc = proc;
    entry->id = id;
    entry->madeHere = true;
    entry->selfDrawn = true;
    entry->title = title ? title : L"";
    const HWND handle = AddEntry(entry);
    BindEvents(handle, window, window);
    return handle;
}

// After this SelfDrawnWindow gives null for the control, which RegisterControlWindow had marked as
// drawing itself.
void DrawnByLayer(HWND window)
{
    if (std::shared_ptr<Entry> entry = Lookup(window))
        entry->selfDrawn = false;
}

void AllowFrame(HWND window)
{
    if (std::shared_ptr<Entry> entry = Lookup(window))
        entry->framed = true;
}

wxWindow* FrameWindowOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && !entry->destroying ? entry->frame : nullptr;
}

// Heights below 1 are stored as 1, so 0 and -5 both become 1.
void SetListHeight(HWND window, int height)
{
    if (std::shared_ptr<Entry> entry = Lookup(window))
        entry->listHeight = height > 0 ? height : 1;
}

wxWindow* ScrolledClientOf(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && !entry->destroying ? entry->client : nullptr;
}

wxWindow* SelfDrawnWindow(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->selfDrawn ? entry->wx : nullptr;
}
} // namespace snap::detail

// Supports just the first child and the next sibling; other relations fail with
// ERROR_INVALID_PARAMETER. An unknown window gives null without setting an error.
HWND GetWindow(HWND window, UINT relation)
{
    std::lock_guard lock(g_lock);
    const auto self = g_windows.find(ToId(window));
    if (self == g_windows.end())
        return nullptr;
    // Handles grow with creation, so the table's order is creation order.
    if (relation == GW_CHILD)
    {
        for (const auto& [id, entry] : g_windows)
            if (entry->parent == window && !entry->destroying)
                return ToHandle(id);
        return nullptr;
    }
    if (relation == GW_HWNDNEXT)
    {
        // For a window without a parent, the siblings are all later entries without one, whatever
        // their kind.
        const HWND parent = self->second->parent;
        for (auto it = std::next(self); it != g_windows.end(); ++it)
            if (it->second->parent == parent && !it->second->destroying)
                return ToHandle(it->first);
        return nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

// Looks at direct children, not at deeper ones. If several share an id, the one created first
// wins.
HWND GetDlgItem(HWND dialog, int id)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (GetWindowLongPtrW(child, GWLP_ID) == id)
            return child;
    return nullptr;
}

// An id of 0 and a failed lookup both return 0; the lookup sets the last error to
// ERROR_INVALID_WINDOW_HANDLE.
int GetDlgCtrlID(HWND control)
{
    return static_cast<int>(GetWindowLongPtrW(control, GWLP_ID));
}
