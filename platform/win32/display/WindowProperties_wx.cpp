// What a window holds besides its place: its text, its long values (procedure, id, style,
// user data, a dialog's result) and whether it is enabled.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/Cursor.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/ForeignScrolling.h"
#include "platform/win32/display/detail/ForeignScroll.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/x11/detail/X11WindowTree.h"

#include <vector>
#include <wx/window.h>

using namespace snap::windows;

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    return SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : L"")) ? TRUE : FALSE;
}

int GetWindowTextW(HWND window, LPWSTR buffer, int size)
{
    return static_cast<int>(
        SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND window)
{
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(entry->proc);
    case GWLP_ID:
        return entry->id;
    case GWL_STYLE:
        // Another program's window has a sizing border unless its size hints fix the size.
        if (entry->kind == Kind::Foreign)
        {
            LONG_PTR style =
                snap::x11::IsForeignWindowResizable(entry->xid) ? static_cast<LONG_PTR>(WS_THICKFRAME) : 0;
            std::vector<long> published;
            if (snap::x11::GetForeignLongs(entry->xid, "_SNAP_WINDOW_STYLE", published, 1) &&
                published.size() == 1)
                style |= static_cast<LONG_PTR>(static_cast<DWORD>(published[0]));
            // A window that says nothing of its bars is scrolled as a person scrolls it, where
            // something at the pointer scrolls or may scroll.
            else if (POINT pointer{}; GetCursorPos(&pointer) && snap::GetForeignScrolling(window, pointer) !=
                                                                    snap::ForeignScrolling::DoesNotScroll)
                style |= static_cast<LONG_PTR>(WS_VSCROLL);
            return style;
        }
        return static_cast<LONG_PTR>(entry->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(entry->exStyle);
    case GWLP_USERDATA:
        return entry->userData;
    case DWLP_MSGRESULT:
        return entry->messageResult;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || entry->kind == Kind::Remote || entry->kind == Kind::Desktop)
        return 0;
    LONG_PTR old = 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(entry->proc);
        entry->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_ID:
        old = entry->id;
        entry->id = static_cast<int>(value);
        return old;
    case GWLP_USERDATA:
        old = entry->userData;
        entry->userData = value;
        return old;
    case DWLP_MSGRESULT:
        old = entry->messageResult;
        entry->messageResult = value;
        return old;
    case GWL_STYLE:
        // The bits that the window's own code reads (SS_NOTIFY and the like); the native
        // window's kind and frame stay as they were made.
        if (!entry->madeHere)
            break;
        old = static_cast<LONG_PTR>(entry->style);
        entry->style = static_cast<DWORD>(value);
        return old;
    default:
        break;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    std::shared_ptr<Entry> entry = LookupOrFail(window);
    if (!entry || !entry->wx)
        return FALSE;
    const BOOL wasDisabled = entry->wx->IsThisEnabled() ? FALSE : TRUE;
    entry->wx->Enable(enable != FALSE);
    if (entry->frame)
        entry->frame->Enable(enable != FALSE);
    if (enable)
        entry->style &= ~WS_DISABLED;
    else
        entry->style |= WS_DISABLED;
    // As on Windows, the window hears of a change of its own state.
    if (wasDisabled != (enable ? FALSE : TRUE))
        SendMessageW(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    std::shared_ptr<Entry> entry = Lookup(window);
    return entry && entry->wx && entry->wx->IsEnabled() ? TRUE : FALSE;
}
