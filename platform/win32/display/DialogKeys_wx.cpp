// The keyboard of dialogs: Tab order, radio groups, Return and Esc, and the focus given back
// when a dialog is enabled again.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/detail/DialogCalls.h"

#include <algorithm>
#include <vector>
#include <wx/event.h>
#include <wx/window.h>

using namespace snap::dialogs;

namespace
{
bool IsAutoRadio(HWND control)
{
    const auto it = g_controls.find(control);
    return it != g_controls.end() && it->second.kind == ControlKind::RadioButton;
}

void Press(HWND dialog, HWND control, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

HWND DefaultButton(HWND dialog)
{
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
        return nullptr;
    for (HWND item : it->second.items)
    {
        const auto c = g_controls.find(item);
        if (c != g_controls.end() && c->second.kind == ControlKind::PushButton &&
            (c->second.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return item;
    }
    return nullptr;
}

// The controls whose keys the dialog handles, in Tab order: those of its shown child dialogs
// (a sheet's page, before the sheet's own buttons), then its own.
std::vector<HWND> KeyOrder(HWND dialog)
{
    std::vector<HWND> order;
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
        return order;
    for (HWND page : it->second.pages)
        if (IsWindowVisible(page))
        {
            const std::vector<HWND> inner = KeyOrder(page);
            order.insert(order.end(), inner.begin(), inner.end());
        }
    order.insert(order.end(), it->second.items.begin(), it->second.items.end());
    return order;
}

// The control of order that holds the keyboard focus, or null.
HWND FocusedControl(const std::vector<HWND>& order)
{
    wxWindow* focused = wxWindow::FindFocus();
    if (!focused)
        return nullptr;
    for (HWND item : order)
    {
        const auto c = g_controls.find(item);
        if (c != g_controls.end() && c->second.wx &&
            (c->second.wx == focused || c->second.wx->IsDescendant(focused)))
            return item;
    }
    return nullptr;
}

// The next tab stop of order after from (backward: before it), going round; from outside
// order: the first (backward: the last). Null when order has none.
HWND NextTabStop(const std::vector<HWND>& order, HWND from, bool backward)
{
    const size_t n = order.size();
    const auto at = std::find(order.begin(), order.end(), from);
    size_t start = at == order.end() ? (backward ? 0 : n - 1) : static_cast<size_t>(at - order.begin());
    for (size_t step = 1; step <= n; ++step)
    {
        const size_t i = backward ? (start + n - step % n) % n : (start + step) % n;
        if (IsTabStop(order[i]) && IsWindowEnabled(order[i]))
            return order[i];
    }
    return nullptr;
}

// The dialog that a control belongs to (its own, also inside a child dialog).
HWND DialogOfControl(HWND control, HWND fallback)
{
    const auto c = g_controls.find(control);
    return c != g_controls.end() && c->second.dialog ? c->second.dialog : fallback;
}
} // namespace

namespace snap::dialogs
{
// The control's own visibility and state: while WM_INITDIALOG runs, the dialog is still
// hidden, and its first tab stop must be found all the same.
bool IsTabStop(HWND control)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end() || !it->second.wx)
        return false;
    const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
    return (style & WS_TABSTOP) && it->second.wx->IsShown() && it->second.wx->IsThisEnabled();
}

// Keys of the dialog: Tab order, radio groups, Return and Esc.
void OnDialogKey(HWND dialog, wxKeyEvent& event)
{
    const auto it = g_dialogs.find(dialog);
    if (it == g_dialogs.end())
    {
        event.Skip();
        return;
    }
    const std::vector<HWND> order = KeyOrder(dialog);
    const HWND focus = FocusedControl(order);
    const int key = event.GetKeyCode();
    if (key == WXK_TAB && !event.ControlDown() && !event.AltDown())
    {
        if (order.empty())
            return;
        if (const HWND next = NextTabStop(order, focus, event.ShiftDown()))
            SetFocus(next);
        return;
    }
    if (key == WXK_ESCAPE)
    {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)
    {
        if (focus)
        {
            const auto c = g_controls.find(focus);
            if (c != g_controls.end() && c->second.kind == ControlKind::Edit &&
                (c->second.style & ES_WANTRETURN))
            {
                event.Skip();
                return;
            }
            if (c != g_controls.end() && c->second.kind == ControlKind::PushButton)
            {
                Press(DialogOfControl(focus, dialog), focus, GetDlgCtrlID(focus));
                return;
            }
        }
        const HWND button = DefaultButton(dialog);
        if (button && IsWindowEnabled(button))
            Press(dialog, button, GetDlgCtrlID(button));
        else if (!button)
            Press(dialog, GetDlgItem(dialog, IDOK), IDOK);
        return;
    }
    const bool forward = key == WXK_DOWN || key == WXK_RIGHT;
    const bool backward = key == WXK_UP || key == WXK_LEFT;
    if ((forward || backward) && focus && IsAutoRadio(focus))
    {
        // The group: from its WS_GROUP start up to the next one, in the radio's own dialog.
        const std::vector<HWND>& items = g_dialogs[DialogOfControl(focus, dialog)].items;
        const auto self = std::find(items.begin(), items.end(), focus);
        auto first = self;
        while (first != items.begin() && !(GetWindowLongPtrW(*first, GWL_STYLE) & WS_GROUP) &&
               IsAutoRadio(*std::prev(first)))
            --first;
        auto last = self + 1;
        while (last != items.end() && IsAutoRadio(*last) && !(GetWindowLongPtrW(*last, GWL_STYLE) & WS_GROUP))
            ++last;
        const size_t count = static_cast<size_t>(last - first);
        const size_t index = static_cast<size_t>(self - first);
        const HWND target =
            *(first + static_cast<long>(forward ? (index + 1) % count : (index + count - 1) % count));
        SetFocus(target);
        SendMessageW(target, BM_CLICK, 0, 0);
        return;
    }
    event.Skip();
}

// A dialog enabled again (a page after its work, an owner after its modal dialog) whose
// top-level dialog has the focus on none of its controls any more: the focus goes back to the
// control that had it last, else to the dialog's first tab stop.
void RestoreFocus(HWND dialog)
{
    HWND top = dialog;
    for (auto at = g_dialogs.find(top); at != g_dialogs.end() && at->second.host; at = g_dialogs.find(top))
        top = at->second.host;
    if (const HWND focus = FocusedControl(KeyOrder(top)); focus && IsWindowEnabled(focus))
        return;
    const std::vector<HWND> order = KeyOrder(dialog);
    const HWND last = g_dialogs[dialog].lastFocus;
    HWND target = nullptr;
    if (std::find(order.begin(), order.end(), last) != order.end() && IsWindowEnabled(last) &&
        IsWindowVisible(last))
        target = last;
    else
        target = NextTabStop(order, nullptr, false);
    if (target)
        SetFocus(target);
}
} // namespace snap::dialogs
