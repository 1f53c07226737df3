/*
 * Draws the first page into an off-screen image and puts that image on the window in one go. A
 * paint event runs OnPaint, which calls Render; Render lays the background, lets DrawLayoutPages
 * draw into a GDI bitmap, copies its pixels over and stipples the result when the parent is
 * disabled. The XRC handler creates the control from a resource node.
 */
#include "ui/window/LayoutPreview.h"

#include "ui/window/DrawLayoutPages.h"

#include "capture/RectFit.h"

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/BitmapTypes.h"

#include <wx/dcbuffer.h>
#include <wx/image.h>

wxIMPLEMENT_DYNAMIC_CLASS(wxLayoutPreview, wxGenericStaticBitmap);
wxIMPLEMENT_DYNAMIC_CLASS(wxLayoutPreviewXmlHandler, wxXmlResourceHandler);

wxLayoutPreview::wxLayoutPreview(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxGenericStaticBitmap(parent, id, wxNullBitmap, pos, size, 0, wxT("staticText"))
{
    Bind(wxEVT_PAINT, &wxLayoutPreview::OnPaint, this);
    // Swallowing the erase event avoids flicker, since OnPaint covers the whole client area
    // itself.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SHOW, [](wxShowEvent& event) { event.Skip(); });
}

void wxLayoutPreview::Stipple(wxImage& image, const wxColour& background)
{
    unsigned char* data = image.GetData();
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    // Only pixels with an odd x + y change, and OR can only brighten: with a background of 240,
    // black 0 becomes 240 while white 255 stays 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if ((x + y) % 2 == 1)
            {
                unsigned char* p = data + (static_cast<size_t>(y) * width + x) * 3;
                p[0] |= background.Red();
                p[1] |= background.Green();
                p[2] |= background.Blue();
            }
}

void wxLayoutPreview::OnPaint(wxPaintEvent&)
{
    // The paint DC must exist even when there is nothing to draw, or the window stays invalid and
    // keeps asking to be painted.
    wxPaintDC dc(this);
    const wxImage image = Render();
    if (image.IsOk())
        dc.DrawBitmap(wxBitmap(image), 0, 0);
}

wxImage wxLayoutPreview::Render() const
{
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return wxImage();
    const wxColour background = GetBackgroundColour();
    wxImage image(client.x, client.y, false);
    image.SetRGB(wxRect(client), background.Red(), background.Green(), background.Blue());
    if (m_pages)
    {
        HDC memory = CreateCompatibleDC(nullptr);
        BITMAPINFO info = snap::TopDownDibInfo(client.x, client.y);
        void* bits = nullptr;
        HBITMAP bitmap =
            memory ? CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
        // If the DC or the bitmap could not be made, the image keeps the plain background set
        // above.
        if (bitmap)
        {
            HGDIOBJ old = SelectObject(memory, bitmap);
            HBRUSH brush = CreateSolidBrush(RGB(background.Red(), background.Green(), background.Blue()));
            const RECT all{0, 0, client.x, client.y};
            FillRect(memory, &all, brush);
            DeleteObject(brush);
            const SheetSize& sheet = m_pages->GetSheet();
            const RECT page = ScaleRectToFit(all, RECT{0, 0, sheet.GetWidth(), sheet.GetHeight()}, 1);
            DrawLayoutPages(memory, page, m_pages, 1, false);
            const auto* pixels = static_cast<const BYTE*>(bits);
            unsigned char* out = image.GetData();
            for (size_t i = 0, n = static_cast<size_t>(client.x) * client.y; i < n; ++i)
            {
                // The DIB holds four bytes a pixel in blue, green, red order; wxImage wants three
                // in red, green, blue. Both start at the top row, so one running index serves.
                out[i * 3] = pixels[i * 4 + 2];
                out[i * 3 + 1] = pixels[i * 4 + 1];
                out[i * 3 + 2] = pixels[i * 4];
            }
            // GDI does not delete a bitmap that is still selected into a DC, so the old one goes
            // back first.
            SelectObject(memory, old);
            DeleteObject(bitmap);
        }
        if (memory)
            DeleteDC(memory);
    }
    if (GetParent() && !GetParent()->IsEnabled())
        Stipple(image, background);
    return image;
}

wxObject* wxLayoutPreviewXmlHandler::DoCreateResource()
{
    return new wxLayoutPreview(m_parentAsWindow, GetID(), GetPosition(), GetSize());
}

bool wxLayoutPreviewXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, wxT("wxLayoutPreview"));
}
