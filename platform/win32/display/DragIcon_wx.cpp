#include "platform/win32/display/DragIcon.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace
{
struct PendingIcon
{
    cairo_surface_t* surface;
    int hotX;
    int hotY;
    gulong handler;
    GtkWidget* widget;
};

void PutIcon(GdkDragContext* context, cairo_surface_t* surface, int hotX, int hotY)
{
    GtkWidget* image = gtk_image_new_from_surface(surface);
    gtk_widget_show(image);
    gtk_drag_set_icon_widget(context, image, hotX, hotY);
    // GTK shows the icon in a window of its own, a rectangle where no compositor blends it:
    // the window is cut to the picture's opaque pixels.
    if (GtkWidget* window = gtk_widget_get_parent(image))
    {
        cairo_region_t* region = gdk_cairo_region_create_from_surface(surface);
        gtk_widget_shape_combine_region(window, region);
        cairo_region_destroy(region);
    }
}

void Release(gpointer data, GClosure*)
{
    auto* pending = static_cast<PendingIcon*>(data);
    cairo_surface_destroy(pending->surface);
    delete pending;
}

// The icon once more after wx's drop source, which puts its own (blank) icon widget on the
// drag right after the drag has begun; the next turn of the drag's loop comes after that.
struct LateIcon
{
    GdkDragContext* context;
    cairo_surface_t* surface;
    int hotX;
    int hotY;
};

gboolean SetLateIcon(gpointer data)
{
    auto* late = static_cast<LateIcon*>(data);
    PutIcon(late->context, late->surface, late->hotX, late->hotY);
    return G_SOURCE_REMOVE;
}

void ReleaseLateIcon(gpointer data)
{
    auto* late = static_cast<LateIcon*>(data);
    g_object_unref(late->context);
    cairo_surface_destroy(late->surface);
    delete late;
}

void OnDragBegin(GtkWidget*, GdkDragContext* context, gpointer data)
{
    auto* pending = static_cast<PendingIcon*>(data);
    PutIcon(context, pending->surface, pending->hotX, pending->hotY);
    auto* late = new LateIcon{GDK_DRAG_CONTEXT(g_object_ref(context)),
                              cairo_surface_reference(pending->surface), pending->hotX, pending->hotY};
    g_idle_add_full(G_PRIORITY_HIGH, SetLateIcon, late, ReleaseLateIcon);
    // Once: the handler goes, and with it the picture (Release).
    g_signal_handler_disconnect(pending->widget, pending->handler);
}
} // namespace

namespace snap
{
void SetNextDragIcon(wxWindow* window, const std::vector<uint8_t>& rgba, int width, int height, int hotX,
                     int hotY)
{
    // wx's drop source drags from the client area's widget where the window has one.
    GtkWidget* widget = !window ? nullptr : window->m_wxwindow ? window->m_wxwindow : window->m_widget;
    if (!widget || width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4)
        return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Cairo's pixels are native-endian ARGB words with premultiplied colour.
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            const uint32_t a = p[3];
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            *reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * stride + ptrdiff_t(x) * 4) =
                a << 24 | pre(p[0]) << 16 | pre(p[1]) << 8 | pre(p[2]);
        }
    cairo_surface_mark_dirty(surface);
    auto* pending = new PendingIcon{surface, hotX, hotY, 0, widget};
    pending->handler = g_signal_connect_data(widget, "drag-begin", G_CALLBACK(OnDragBegin), pending, Release,
                                             GConnectFlags(0));
}
} // namespace snap
