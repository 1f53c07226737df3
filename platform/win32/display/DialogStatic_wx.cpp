// The statics of dialogs, drawn by the layer: text with the dialogs' text measure, bitmaps,
// icons, frames and etched lines, on the colours that WM_CTLCOLORSTATIC gives.
#include "platform/win32/display/DialogBox.h"

#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/detail/DialogCalls.h"
#include "platform/win32/display/detail/DialogControls.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/gdi/TextExtent.h"

#include <cstring>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/window.h>

using namespace snap::dialogs;

namespace
{
// The bitmap's pixels into 32-bit pixels of width x height: at the top-left, or centred.
void DrawBitmap(HBITMAP bitmap, bool centred, uint8_t* pixels, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    if (!GetDIBits(nullptr, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS))
        return;
    const int w = info.bmiHeader.biWidth;
    const int h = info.bmiHeader.biHeight < 0 ? -info.bmiHeader.biHeight : info.bmiHeader.biHeight;
    if (w <= 0 || h <= 0)
        return;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biHeight = -h;
    std::vector<uint8_t> bits(static_cast<size_t>(w) * h * 4);
    if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(h), bits.data(), &info, DIB_RGB_COLORS) != h)
        return;
    const int left = centred ? (width - w) / 2 : 0;
    const int top = centred ? (height - h) / 2 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                continue;
            std::memcpy(pixels + (static_cast<size_t>(ty) * width + tx) * 4,
                        &bits[(static_cast<size_t>(y) * w + x) * 4], 3);
        }
}

// The icon's pixels laid over 32-bit pixels of width x height by their alpha: at the
// top-left, or centred.
void DrawIconPicture(const snap::ResourcePicture& icon, bool centred, uint8_t* pixels, int width, int height)
{
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != size_t(icon.width) * icon.height * 4)
        return;
    const int left = centred ? (width - icon.width) / 2 : 0;
    const int top = centred ? (height - icon.height) / 2 : 0;
    for (int y = 0; y < icon.height; ++y)
        for (int x = 0; x < icon.width; ++x)
        {
            const int tx = left + x, ty = top + y;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height)
                continue;
            const BYTE* from = &icon.rgba[(static_cast<size_t>(y) * icon.width + x) * 4];
            uint8_t* to = pixels + (static_cast<size_t>(ty) * width + tx) * 4;
            const unsigned alpha = from[3];
            // The target is blue, green, red; the picture red, green, blue.
            for (int c = 0; c < 3; ++c)
                to[c] = static_cast<uint8_t>((from[2 - c] * alpha + to[c] * (255 - alpha) + 127) / 255);
        }
}

// An etched line: the shadow, and the highlight beside it (below a horizontal one, right of
// a vertical one), along the static's top or left edge.
void DrawEtchedLine(bool vertical, uint8_t* pixels, int width, int height)
{
    const COLORREF shades[] = {GetSysColor(COLOR_3DSHADOW), GetSysColor(COLOR_3DHILIGHT)};
    for (int line = 0; line < 2; ++line)
    {
        const int length = vertical ? height : width;
        if (line >= (vertical ? width : height))
            break;
        for (int i = 0; i < length; ++i)
        {
            const int x = vertical ? line : i, y = vertical ? i : line;
            uint8_t* to = pixels + (static_cast<size_t>(y) * width + x) * 4;
            to[0] = GetBValue(shades[line]);
            to[1] = GetGValue(shades[line]);
            to[2] = GetRValue(shades[line]);
        }
    }
}

bool IsFrame(DWORD type)
{
    return type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME || type == SS_ETCHEDFRAME;
}

// A static drawn by the layer with the text measure of the dialogs.
class StaticText : public wxWindow
{
public:
    StaticText(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size)
        : wxWindow(parent, wxID_ANY, at, size, wxBORDER_NONE), m_handle(handle)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &StaticText::OnPaint, this);
    }
    // Statics never take the focus, as on Windows.
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

private:
    void OnPaint(wxPaintEvent& event)
    {
        // A subclass that paints the static itself has its WM_PAINT instead.
        if (snap::detail::HasPaintSurface(*m_handle))
        {
            event.Skip();
            return;
        }
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        if (size.x <= 0 || size.y <= 0)
            return;
        AskColours(*m_handle);
        const auto it = g_controls.find(*m_handle);
        if (it == g_controls.end())
            return;
        const ControlState& state = it->second;
        COLORREF back =
            RGB(GetParent()->GetBackgroundColour().Red(), GetParent()->GetBackgroundColour().Green(),
                GetParent()->GetBackgroundColour().Blue());
        if (state.hasBackground)
            back = state.background;
        std::vector<uint8_t> pixels(static_cast<size_t>(size.x) * size.y * 4);
        for (size_t i = 0; i < pixels.size(); i += 4)
        {
            pixels[i] = GetBValue(back);
            pixels[i + 1] = GetGValue(back);
            pixels[i + 2] = GetRValue(back);
            pixels[i + 3] = 255;
        }
        const DWORD type = state.style & SS_TYPEMASK;
        // A frame draws only its outline: inside, what the dialog painted beneath shows.
        std::vector<uint32_t> beneath;
        const wxPoint at = GetPosition();
        if (IsFrame(type) && snap::detail::ReadBackingPixels(
                                 state.dialog, RECT{at.x, at.y, at.x + size.x, at.y + size.y}, beneath))
            for (size_t i = 0; i < beneath.size(); ++i)
            {
                pixels[4 * i] = static_cast<uint8_t>(beneath[i]);
                pixels[4 * i + 1] = static_cast<uint8_t>(beneath[i] >> 8);
                pixels[4 * i + 2] = static_cast<uint8_t>(beneath[i] >> 16);
            }
        if (type <= SS_RIGHT)
        {
            UINT format = kTextWordBreak;
            if (type == SS_CENTER)
                format |= kTextCenter;
            else if (type == SS_RIGHT)
                format |= kTextRight;
            if (state.style & SS_NOPREFIX)
                format |= kTextNoPrefix;
            snap::DrawTextLines(state.font, state.text, format, state.textColor, pixels.data(), size.x * 4,
                                size.x, size.y);
        }
        if (type == SS_BITMAP && state.image)
            DrawBitmap(state.image, (state.style & SS_CENTERIMAGE) != 0, pixels.data(), size.x, size.y);
        if (type == SS_ICON)
            DrawIconPicture(state.icon, (state.style & SS_CENTERIMAGE) != 0, pixels.data(), size.x, size.y);
        if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT)
            DrawEtchedLine(type == SS_ETCHEDVERT, pixels.data(), size.x, size.y);
        if (IsFrame(type))
        {
            // The outline in the pixels themselves, square and exact as the system draws it,
            // whichever way the toolkit would rasterise a stroked rectangle.
            const wxColour& c =
                type == SS_BLACKFRAME ? *wxBLACK : (type == SS_WHITEFRAME ? *wxWHITE : *wxLIGHT_GREY);
            const auto set = [&](int x, int y)
            {
                uint8_t* p = &pixels[(static_cast<size_t>(y) * size.x + x) * 4];
                p[0] = c.Blue();
                p[1] = c.Green();
                p[2] = c.Red();
            };
            for (int x = 0; x < size.x; ++x)
                set(x, 0), set(x, size.y - 1);
            for (int y = 0; y < size.y; ++y)
                set(0, y), set(size.x - 1, y);
        }
        dc.DrawBitmap(snap::dialogs::BitmapOfDibPixels(pixels.data(), size.x, size.y), 0, 0);
    }

    HWND* m_handle;
};
} // namespace

namespace snap::dialogs
{
wxBitmap BitmapOfDibPixels(const uint8_t* pixels, int width, int height)
{
    wxImage image(width, height, false);
    unsigned char* rgb = image.GetData();
    for (int i = 0; i < width * height; ++i)
    {
        rgb[3 * i] = pixels[4 * i + 2];
        rgb[3 * i + 1] = pixels[4 * i + 1];
        rgb[3 * i + 2] = pixels[4 * i];
    }
    return wxBitmap(image);
}

wxWindow* NewStaticText(wxWindow* parent, HWND* handle, const wxPoint& at, const wxSize& size)
{
    return new StaticText(parent, handle, at, size);
}
} // namespace snap::dialogs

namespace snap
{
BOOL PaintStaticByProcedure(HWND control)
{
    const auto it = g_controls.find(control);
    if (it == g_controls.end() || it->second.kind != ControlKind::Static || !it->second.wx)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    snap::detail::BindPaint(control, it->second.wx);
    it->second.wx->Refresh();
    return TRUE;
}
} // namespace snap
