// The reference for the previewer's start: the bare form of a GTK viewer. It starts GTK,
// decodes the PNG file with bare libpng straight into a cairo surface (BarePngDecode.h) and
// shows it from its top-left corner in a window titled TITLE, so the previewer benchmark
// finds it "complete" by the same test. From exec to that paint it is GTK's own start,
// window and first frame plus the decode, the floor of any GTK viewer.
// Usage: bare_gtk_window TITLE FILE
#include "bench/BarePngDecode.h"

#include <gtk/gtk.h>

namespace
{
gboolean Draw(GtkWidget*, cairo_t* cr, gpointer surface)
{
    cairo_set_source_surface(cr, static_cast<cairo_surface_t*>(surface), 0, 0);
    cairo_paint(cr);
    return TRUE;
}
} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    BarePngPicture picture;
    if (argc < 3 || !DecodeWithLibpng(argv[2], picture, true))
        return 1;
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(picture.pixels.get(), CAIRO_FORMAT_RGB24, int(picture.width),
                                            int(picture.height), int(picture.stride));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argv[1]);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 900);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(Draw), surface);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    cairo_surface_destroy(surface);
    return 0;
}
