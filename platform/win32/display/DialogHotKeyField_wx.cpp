// The hot-key field of dialogs (HOTKEY_CLASSW): the combination it shows and takes from the
// keyboard, its caret, and its own messages.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/Caret.h"
#include "platform/win32/display/HotKeyField.h"
#include "platform/win32/display/Input.h"
#include "platform/win32/display/Paint.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/detail/DialogCalls.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/DebugOutput.h"
#include "platform/win32/headless/Keyboard.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <wx/window.h>

using namespace snap::dialogs;

namespace
{
// The hot-key field: painted by its procedure through the layer's window surface, keys
// delivered to its procedure; the keyboard is held while it has the focus.
class HotKeyField : public wxWindow
{
public:
    HotKeyField(wxWindow* parent, const wxPoint& at, const wxSize& size, bool border)
        : wxWindow(parent, wxID_ANY, at, size, border ? wxBORDER_SIMPLE : wxBORDER_NONE)
    {
        Bind(wxEVT_SET_FOCUS, &HotKeyField::OnFocus, this);
        Bind(wxEVT_KILL_FOCUS, &HotKeyField::OnFocusLost, this);
        Bind(wxEVT_LEFT_DOWN,
             [this](wxMouseEvent& event)
             {
                 SetFocus();
                 event.Skip();
             });
    }
    ~HotKeyField() override { Release(); }
    bool AcceptsFocus() const override { return IsEnabled(); }

private:
    void OnFocus(wxFocusEvent& event)
    {
        Hold();
        Refresh(false);
        event.Skip();
    }
    void OnFocusLost(wxFocusEvent& event)
    {
        Release();
        Refresh(false);
        event.Skip();
    }
    // An active keyboard grab of GTK's own connection: the keys keep reaching the focused
    // widget, and no passive grab of another client can take them meanwhile.
    void Hold()
    {
        GtkWidget* widget = GetHandle();
        GdkWindow* window = widget ? gtk_widget_get_window(gtk_widget_get_toplevel(widget)) : nullptr;
        if (!window || m_seat)
            return;
        GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
        if (seat && gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_KEYBOARD, TRUE, nullptr, nullptr, nullptr,
                                  nullptr) == GDK_GRAB_SUCCESS)
            m_seat = seat;
        else
            OutputDebugStringW(L"hot-key field: the keyboard cannot be held\n");
    }
    void Release()
    {
        if (!m_seat)
            return;
        gdk_seat_ungrab(m_seat);
        m_seat = nullptr;
    }

    GdkSeat* m_seat = nullptr;
};

// The field's text: the keyboard's names of its modifiers and key.
std::wstring HotKeyText(WORD key, WORD flags)
{
    std::wstring text;
    const std::pair<WORD, UINT> modifiers[] = {
        {HOTKEYF_CONTROL, VK_CONTROL}, {HOTKEYF_SHIFT, VK_SHIFT}, {HOTKEYF_ALT, VK_MENU}};
    for (const auto& [flag, vk] : modifiers)
        if (flags & flag)
            text += snap::GetVirtualKeyName(vk, false) + L" + ";
    if (key)
        text += snap::GetVirtualKeyName(key, (flags & HOTKEYF_EXT) != 0);
    return text.empty() ? std::wstring(L"None") : text;
}

// The field's font selected into dc; the font made for it (to delete), or null.
HFONT SelectHotKeyFont(HDC dc, const ControlState& state, HGDIOBJ& old)
{
    const HFONT font = state.hasFont ? CreateFontIndirectW(&state.font) : nullptr;
    old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    return font;
}

// As the system's field: while it has the focus, a caret as high as its font stands after
// the combination shown. make: the caret is made first (the focus came).
void PlaceHotKeyCaret(HWND window, const ControlState& state, bool make)
{
    if (GetFocus() != window)
        return;
    const HDC dc = GetDC(window);
    if (!dc)
        return;
    HGDIOBJ old = nullptr;
    const HFONT font = SelectHotKeyFont(dc, state, old);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const std::wstring shown = HotKeyText(state.hotKey, state.hotKeyFlags);
    SIZE extent{};
    GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
    SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    ReleaseDC(window, dc);
    RECT client{};
    GetClientRect(window, &client);
    if (make && CreateCaret(window, nullptr, 1, metrics.tmHeight))
        ShowCaret(window);
    SetCaretPos(2 + extent.cx, std::max(0, static_cast<int>(client.bottom - metrics.tmHeight) / 2));
}

// A key the field takes: its new combination and EN_CHANGE; false for keys it leaves alone.
bool TakeHotKey(HWND window, ControlState& state, UINT key)
{
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_TAB || key == VK_SNAPSHOT)
        return false;
    WORD flags = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        flags |= HOTKEYF_SHIFT;
    if (GetKeyState(VK_CONTROL) < 0)
        flags |= HOTKEYF_CONTROL;
    if (GetKeyState(VK_MENU) < 0)
        flags |= HOTKEYF_ALT;
    if (!flags && (key == VK_DELETE || key == VK_BACK || key == VK_SPACE))
        key = 0;
    state.hotKey = static_cast<WORD>(key & 0xFF);
    state.hotKeyFlags = key ? flags : 0;
    InvalidateRect(window, nullptr, TRUE);
    PlaceHotKeyCaret(window, state, false);
    SendMessageW(state.dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), EN_CHANGE),
                 reinterpret_cast<LPARAM>(window));
    return true;
}

void PaintHotKeyField(HWND window, const ControlState& state)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    if (!dc)
        return;
    RECT client{};
    GetClientRect(window, &client);
    const HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &client, back);
    DeleteObject(back);
    HGDIOBJ old = nullptr;
    const HFONT font = SelectHotKeyFont(dc, state, old);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT text = client;
    text.left += 2;
    const std::wstring shown = HotKeyText(state.hotKey, state.hotKeyFlags);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text, DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old);
    if (font)
        DeleteObject(font);
    EndPaint(window, &paint);
    PlaceHotKeyCaret(window, state, false);
}
} // namespace

namespace snap::dialogs
{
wxWindow* NewHotKeyField(wxWindow* parent, const wxPoint& at, const wxSize& size, bool border)
{
    return new HotKeyField(parent, at, size, border);
}

// The field's own messages, and the keys and paints it handles itself: true with the answer
// for those. Other classes use the same numbers for theirs (a progress bar's PBM_SETPOS is
// HKM_GETHOTKEY), so only a hot-key field's messages come here.
bool AnswerHotKeyMessage(HWND window, ControlState& state, UINT message, WPARAM wParam, LRESULT& answer)
{
    answer = 0;
    switch (message)
    {
    case HKM_SETHOTKEY:
        state.hotKey = LOBYTE(LOWORD(wParam));
        state.hotKeyFlags = HIBYTE(LOWORD(wParam));
        InvalidateRect(window, nullptr, TRUE);
        PlaceHotKeyCaret(window, state, false);
        return true;
    case HKM_GETHOTKEY:
        answer = MAKEWORD(state.hotKey, state.hotKeyFlags);
        return true;
    case WM_SETFOCUS:
        PlaceHotKeyCaret(window, state, true);
        // Painted again with the focus: a subclass that paints places the caret itself.
        InvalidateRect(window, nullptr, FALSE);
        return true;
    case WM_KILLFOCUS:
        // The caret goes with the focus, if it is still this field's.
        if (HideCaret(window))
            DestroyCaret();
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wParam == VK_TAB && message == WM_KEYDOWN)
        {
            // Outside dialogs (whose Tab order comes first) the field hands the focus on itself.
            state.wx->Navigate(GetKeyState(VK_SHIFT) < 0 ? wxNavigationKeyEvent::IsBackward
                                                         : wxNavigationKeyEvent::IsForward);
            return true;
        }
        return TakeHotKey(window, state, static_cast<UINT>(wParam));
    case WM_PAINT:
        PaintHotKeyField(window, state);
        return true;
    default:
        return false;
    }
}
} // namespace snap::dialogs
