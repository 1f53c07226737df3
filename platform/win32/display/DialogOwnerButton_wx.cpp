// Owner-drawn buttons (BS_OWNERDRAW): painted by their dialog through WM_DRAWITEM, pressed
// and clicked as the native button is.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/Mouse.h"
#include "platform/win32/display/detail/DialogCalls.h"
#include "platform/win32/gdi/Gdi.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/window.h>

using namespace snap::dialogs;

namespace
{
// A button that its parent draws (BS_OWNERDRAW): each paint is a WM_DRAWITEM on a device
// context of the button's size, whose pixels are then shown.
class OwnerDrawnButton : public wxWindow
{
public:
    OwnerDrawnButton(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size)
        : wxWindow(parent, wxID_ANY, at, size, wxBORDER_NONE), m_handle(handle)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &OwnerDrawnButton::OnPaint, this);
    }
    // It does nothing with keys; the focus that wx hands to a child of its window when the
    // window is activated goes to one that does.
    bool AcceptsFocus() const override { return false; }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        const auto it = g_controls.find(*m_handle);
        if (size.x <= 0 || size.y <= 0 || it == g_controls.end())
            return;
        const ControlState& state = it->second;
        BITMAPINFO info = snap::TopDownDibInfo(size.x, size.y);
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC memory = bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (!memory)
        {
            if (bitmap)
                DeleteObject(bitmap);
            return;
        }
        HGDIOBJ old = SelectObject(memory, bitmap);
        UINT itemState = 0;
        if (state.pressed)
            itemState |= ODS_SELECTED;
        if (!IsEnabled())
            itemState |= ODS_DISABLED;
        if (HasFocus())
            itemState |= ODS_FOCUS;
        DRAWITEMSTRUCT item{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(*m_handle)),
                            0,          ODA_DRAWENTIRE,
                            itemState,  *m_handle,
                            memory,     RECT{0, 0, size.x, size.y},
                            0};
        SendMessageW(state.dialog, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        SelectObject(memory, old);
        DeleteDC(memory);
        const wxBitmap picture =
            snap::dialogs::BitmapOfDibPixels(static_cast<const uint8_t*>(bits), size.x, size.y);
        DeleteObject(bitmap);
        dc.DrawBitmap(picture, 0, 0);
    }

    HWND* m_handle;
};
} // namespace

namespace snap::dialogs
{
wxWindow* NewOwnerDrawnButton(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size)
{
    return new OwnerDrawnButton(parent, handle, at, size);
}

// The native button's press and click, for a button that draws nothing itself.
LRESULT OwnerButtonMouse(HWND window, ControlState& state, UINT message, LPARAM lParam)
{
    const POINT at{static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                   static_cast<short>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
    RECT client{};
    GetClientRect(window, &client);
    const bool inside = PtInRect(&client, at) != FALSE;
    switch (message)
    {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        state.tracking = true;
        state.pressed = true;
        SetCapture(window);
        break;
    case WM_MOUSEMOVE:
        if (!state.tracking || inside == state.pressed)
            return 0;
        state.pressed = inside;
        break;
    case WM_LBUTTONUP:
    {
        if (!state.tracking)
            return 0;
        const bool click = state.pressed && inside;
        state.tracking = false;
        state.pressed = false;
        ReleaseCapture();
        state.wx->Refresh(false);
        if (click)
            SendMessageW(state.dialog, WM_COMMAND,
                         MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(window)), BN_CLICKED),
                         reinterpret_cast<LPARAM>(window));
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (GetCapture() == window || !state.tracking)
            return 0;
        state.tracking = false;
        state.pressed = false;
        break;
    default:
        return 0;
    }
    state.wx->Refresh(false);
    return 0;
}
} // namespace snap::dialogs
