// A toolkit dialog made the active window as it maps.
#include "platform/win32/display/DialogBox.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace
{
// The time of the user's last key or click in this program: the one that opened the dialog.
guint32 UserTime(GtkWidget* widget)
{
    GdkDisplay* display = gtk_widget_get_display(widget);
    return GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_user_time(display)
                                       : gtk_get_current_event_time();
}

// Before the map: the window manager reads the user time as it maps the window.
void OnRealize(GtkWidget* widget, gpointer)
{
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window && GDK_IS_X11_WINDOW(window))
        gdk_x11_window_set_user_time(window, UserTime(widget));
}
} // namespace

namespace snap
{
void PresentWhenShown(wxTopLevelWindow& window)
{
    GtkWidget* widget = window.GetHandle();
    if (!widget || !GTK_IS_WINDOW(widget))
        return;
    if (gtk_widget_get_realized(widget))
        OnRealize(widget, nullptr);
    else
        g_signal_connect_after(widget, "realize", G_CALLBACK(OnRealize), nullptr);
    window.Bind(wxEVT_SHOW,
                [widget](wxShowEvent& event)
                {
                    event.Skip();
                    // Shown: the activation request goes out right behind the map request.
                    if (event.IsShown() && gtk_widget_get_visible(widget))
                        gtk_window_present_with_time(GTK_WINDOW(widget), UserTime(widget));
                });
}
} // namespace snap
