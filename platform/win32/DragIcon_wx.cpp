/*
 * Shows a caller's RGBA picture under the pointer during a window's next GTK drag. The picture is
 * copied into a pixbuf and parked in a heap record tied to a one-shot "drag-begin" handler. GTK
 * owns that record through the closure, so it is freed when the handler goes, whether the drag
 * began or the widget was destroyed first.
 */
#include "platform/win32/DragIcon.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace
{
struct PendingIcon
{
    GdkPixbuf* pixbuf;
    int hotX;
    int hotY;
    gulong handler;
    GtkWidget* widget;
};

void Release(gpointer data, GClosure*)
{
    auto* pending = static_cast<PendingIcon*>(data);
    g_object_unref(pending->pixbuf);
    delete pending;
}

void OnDragBegin(GtkWidget*, GdkDragContext* context, gpointer data)
{
    auto* pending = static_cast<PendingIcon*>(data);
    gtk_drag_set_icon_pixbuf(context, pending->pixbuf, pending->hotX, pending->hotY);
    // Once: the handler goes, and with it the picture (Release).
    g_signal_handler_disconnect(pending->widget, pending->handler);
}
} // namespace

namespace snap
{
void SetNextDragIcon(wxWindow* window, const std::vector<uint8_t>& rgba, int width, int height, int hotX,
                     int hotY)
{
    GtkWidget* widget = window ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr;
    // Widening to size_t before multiplying keeps large dimensions from overflowing int.
    if (!widget || width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4)
        return;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    if (!pixbuf)
        return;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Row by row, because the pixbuf chooses its own stride, while the source rows are packed at
    // width * 4 bytes.
    for (int y = 0; y < height; ++y)
        std::copy(rgba.begin() + ptrdiff_t(y) * width * 4, rgba.begin() + ptrdiff_t(y + 1) * width * 4,
                  pixels + ptrdiff_t(y) * stride);
    auto* pending = new PendingIcon{pixbuf, hotX, hotY, 0, widget};
    // The id is known only after connecting, so the record starts with 0 and is completed here.
    pending->handler = g_signal_connect_data(widget, "drag-begin", G_CALLBACK(OnDragBegin), pending, Release,
                                             GConnectFlags(0));
}
} // namespace snap
