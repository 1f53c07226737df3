// Edits whose procedure answers WM_NCCALCSIZE with a strip beside the text: the text moves
// into a host of the whole rectangle, whose strip gets the non-client mouse messages.
#include "platform/win32/display/Window.h"

#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/display/detail/WindowCalls.h"
#include "platform/win32/display/detail/WindowLoop.h"
#include "platform/win32/x11/detail/X11Monitors.h"

#include <algorithm>
#include <wx/window.h>

using namespace snap::windows;

namespace
{
// The host of an edit with a strip. It takes no focus of its own: a click on the strip leaves
// the focus to the edit's procedure.
class EditFrame : public wxWindow
{
public:
    EditFrame(wxWindow* parent, const wxRect& r)
        : wxWindow(parent, wxID_ANY, r.GetPosition(), r.GetSize(), wxBORDER_NONE)
    {
    }
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

struct FrameMouse
{
    wxEventTypeTag<wxMouseEvent> type;
    UINT client;
    UINT nonClient;
};

const FrameMouse kFrameMouse[] = {{wxEVT_MOTION, WM_MOUSEMOVE, WM_NCMOUSEMOVE},
                                  {wxEVT_LEFT_DOWN, WM_LBUTTONDOWN, WM_NCLBUTTONDOWN},
                                  {wxEVT_LEFT_UP, WM_LBUTTONUP, WM_NCLBUTTONUP},
                                  {wxEVT_LEFT_DCLICK, WM_LBUTTONDBLCLK, WM_NCLBUTTONDBLCLK}};

// The mouse over the strip: the non-client message of the edit's hit code, or, while the edit
// holds the capture (which the host then takes for it) or where it answers HTCLIENT, the
// client message in client coordinates.
void BindFrameMouse(HWND window, wxWindow* frame)
{
    for (const FrameMouse& kind : kFrameMouse)
        frame->Bind(
            kind.type,
            [window, kind](wxMouseEvent& event)
            {
                event.Skip();
                const std::shared_ptr<Entry> entry = Lookup(window);
                if (!entry || !entry->wx || entry->destroying)
                    return;
                const wxPoint root = RootPointOf(event);
                const POINT origin = snap::x11::ScreenOrigin();
                const POINT screen{root.x - origin.x, root.y - origin.y};
                MSG msg{window, kind.client, MouseKeys(event), 0, MessageTime(), POINT{root.x, root.y}};
                LRESULT hit = HTCLIENT;
                if (GetCapture() != window)
                    hit = SendMessageW(window, WM_NCHITTEST, 0,
                                       MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
                if (hit == HTNOWHERE || !IsWindow(window) || !entry->wx)
                    return;
                if (hit == HTCLIENT)
                {
                    const wxPoint at = entry->wx->ScreenToClient(root);
                    msg.lParam = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
                }
                else
                {
                    msg.message = kind.nonClient;
                    msg.wParam = static_cast<WPARAM>(hit);
                    msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
                }
                snap::detail::DeliverLoopMessage(msg);
            });
}

// Puts an edit's text into a host of its whole rectangle, in the text's place among its
// siblings; shown and enabled as the text is.
void HostInFrame(HWND window, Entry& entry, const wxRect& box)
{
    wxWindow* text = entry.wx;
    auto* frame = new EditFrame(text->GetParent(), box);
    frame->MoveBeforeInTabOrder(text);
    frame->Show(text->IsShown());
    frame->Enable(text->IsThisEnabled());
    text->Reparent(frame);
    entry.frame = frame;
    frame->Bind(wxEVT_DESTROY,
                [window, frame](wxWindowDestroyEvent& event)
                {
                    const std::shared_ptr<Entry> gone = Lookup(window);
                    if (event.GetWindow() == frame && gone && gone->frame == frame)
                        gone->frame = nullptr;
                    event.Skip();
                });
    frame->Bind(wxEVT_LEAVE_WINDOW, [window](wxMouseEvent& event) { NoteLeaving(window, event); });
    BindFrameMouse(window, frame);
    snap::detail::BindFramePaint(window, frame);
}
} // namespace

namespace snap::windows
{
// The window of the whole rectangle: the host of a framed edit, else the window itself.
wxWindow* OuterOf(const Entry& entry)
{
    return entry.frame ? entry.frame : entry.wx;
}

// Asks an edit for its client area within its rectangle (WM_NCCALCSIZE) and places its
// text there; the first answer that leaves a strip hosts it (HostInFrame).
void CalculateFrame(HWND window, const std::shared_ptr<Entry>& entry, UINT flags)
{
    if (!entry->framed || !entry->wx || entry->destroying)
        return;
    const wxRect box = OuterOf(*entry)->GetRect();
    const RECT whole{box.x, box.y, box.x + box.width, box.y + box.height};
    WINDOWPOS placed{window, nullptr, box.x, box.y, box.width, box.height, flags};
    NCCALCSIZE_PARAMS params{{whole, whole, whole}, &placed};
    SendMessageW(window, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    if (!IsWindow(window) || !entry->wx)
        return;
    // An answer beyond the window is cut to it.
    const RECT& asked = params.rgrc[0];
    RECT client{std::clamp(asked.left, whole.left, whole.right),
                std::clamp(asked.top, whole.top, whole.bottom), 0, 0};
    client.right = std::clamp(asked.right, client.left, whole.right);
    client.bottom = std::clamp(asked.bottom, client.top, whole.bottom);
    if (!entry->frame)
    {
        if (client.left == whole.left && client.top == whole.top && client.right == whole.right &&
            client.bottom == whole.bottom)
            return;
        HostInFrame(window, *entry, box);
    }
    entry->wx->SetSize(client.left - whole.left, client.top - whole.top, client.right - client.left,
                       client.bottom - client.top);
    entry->frame->Refresh(false);
}
} // namespace snap::windows
