// The reference for the previewer's start: a bare GTK window titled by its first argument
// that paints the previewer benchmark's pattern (PatternAt of PreviewerBench.cpp) itself,
// without decoding anything, so the benchmark finds it "complete" by the same test. What it
// takes from exec to that paint is GTK's own start, window and first frame.
// Usage: bare_gtk_window TITLE
#include <cstdint>
#include <gtk/gtk.h>

namespace
{
uint32_t PatternAt(int x, int y)
{
    return (uint32_t(x * 7 & 0xFF) << 16) | (uint32_t(y * 3 & 0xFF) << 8) | uint32_t((x + y) & 0xFF);
}

gboolean Draw(GtkWidget* area, cairo_t* cr, gpointer)
{
    const int w = gtk_widget_get_allocated_width(area), h = gtk_widget_get_allocated_height(area);
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    auto* bits = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<uint32_t*>(bits + ptrdiff_t(y) * stride);
        for (int x = 0; x < w; ++x)
            row[x] = PatternAt(x, y);
    }
    cairo_surface_mark_dirty(picture);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(picture);
    return TRUE;
}
} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argc > 1 ? argv[1] : "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 900);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(Draw), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
