// GTK's side of a wx window: its X window, for requests to the window manager.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace snap::detail
{
unsigned long NativeWindowId(wxWindow* window)
{
    if (!window)
        return 0;
    GtkWidget* widget = window->GetHandle();
    GdkWindow* native = widget ? gtk_widget_get_window(widget) : nullptr;
    return native && GDK_IS_X11_WINDOW(native) ? gdk_x11_window_get_xid(native) : 0;
}
} // namespace snap::detail
