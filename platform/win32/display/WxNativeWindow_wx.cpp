// GTK's side of a wx window: its X window, for requests to the window manager, and the
// keyboard focus of windows that no window manager focuses.
#include "platform/win32/x11/detail/X11Display.h"

#include <functional>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace
{
using KeyCall =
    std::function<void(unsigned long keysym, unsigned int character, bool up, bool alt, bool control)>;

struct KeyWatch
{
    GtkWidget* widget;
    KeyCall call;
    guint pressSignal;
    gulong pressHook;
};

void ReportKey(const KeyWatch& watch, const GdkEventKey* event)
{
    // The keyval already holds the layout's and the modifiers' choice of character.
    watch.call(event->keyval, gdk_keyval_to_unicode(event->keyval), event->type == GDK_KEY_RELEASE,
               (event->state & GDK_MOD1_MASK) != 0, (event->state & GDK_CONTROL_MASK) != 0);
}
} // namespace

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

// Every request of GTK's connection (a window hidden, a frame painted) has reached the
// server and been answered.
void SyncWxDisplay()
{
    // Only when GTK has asked anything that the server has not answered yet: a scrolling
    // capture asks before every notch.
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display))
        snap::x11::SyncPending(gdk_x11_display_get_xdisplay(display));
    else if (display)
        gdk_display_sync(display);
}

void FocusNativeWindow(wxWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    GdkWindow* native = widget ? gtk_widget_get_window(widget) : nullptr;
    if (!native || !GDK_IS_X11_WINDOW(native))
        return;
    // On GTK's own connection, so that the request comes after the map that Show queued
    // there; a window that is not viewable after all refuses it (BadMatch), which is ignored.
    GdkDisplay* display = gdk_window_get_display(native);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(gdk_x11_display_get_xdisplay(display), gdk_x11_window_get_xid(native), RevertToParent,
                   CurrentTime);
    gdk_display_flush(display);
    gdk_x11_display_error_trap_pop_ignored(display);
}

void WatchNativeFocus(wxWindow* window, std::function<void(bool gained)> changed)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget)
        return;
    // The toplevel's own focus change, which GTK reports for windows of every kind, popups
    // that no window manager focuses included.
    auto* call = new std::function<void(bool)>(std::move(changed));
    auto handler = +[](GtkWidget* source, GdkEventFocus* event, gpointer data) -> gboolean
    {
        // A keyboard grab of another client (a hot key pressed) reports the focus as lost
        // while the window keeps it: only a focus that went elsewhere counts.
        if (!event->in)
            if (GdkWindow* native = gtk_widget_get_window(source); native && GDK_IS_X11_WINDOW(native))
            {
                Window focus = 0;
                int revert = 0;
                XGetInputFocus(gdk_x11_display_get_xdisplay(gdk_window_get_display(native)), &focus, &revert);
                if (focus == gdk_x11_window_get_xid(native))
                    return FALSE;
            }
        (*static_cast<std::function<void(bool)>*>(data))(event->in != 0);
        return FALSE;
    };
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(handler), call);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(handler), call);
    g_signal_connect_swapped(
        widget, "destroy",
        G_CALLBACK(+[](gpointer data) { delete static_cast<std::function<void(bool)>*>(data); }), call);
}

void MakeOverrideRedirect(wxWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget)
        return;
    gtk_widget_realize(widget);
    if (GdkWindow* native = gtk_widget_get_window(widget))
        gdk_window_set_override_redirect(native, TRUE);
}

void WatchNativeKeys(
    wxWindow* window,
    std::function<void(unsigned long keysym, unsigned int character, bool up, bool alt, bool control)> key)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget)
        return;
    // On the toplevel itself: a window without a focusable child has no widget for wx to
    // send its key events to.
    auto* watch =
        new KeyWatch{widget, std::move(key), g_signal_lookup("key-press-event", GTK_TYPE_WIDGET), 0};
    // wx's own handler of the toplevel takes every press (it stops the signal), so presses are
    // seen by an emission hook, which runs before any handler; releases pass wx's handler.
    watch->pressHook = g_signal_add_emission_hook(
        watch->pressSignal, 0,
        +[](GSignalInvocationHint*, guint count, const GValue* values, gpointer data) -> gboolean
        {
            const auto* w = static_cast<const KeyWatch*>(data);
            if (count >= 2 && g_value_get_object(&values[0]) == w->widget)
                if (const auto* event = static_cast<const GdkEventKey*>(g_value_get_boxed(&values[1])))
                    ReportKey(*w, event);
            return TRUE;
        },
        watch, nullptr);
    auto released = +[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean
    {
        ReportKey(*static_cast<const KeyWatch*>(data), event);
        return FALSE;
    };
    g_signal_connect(widget, "key-release-event", G_CALLBACK(released), watch);
    g_signal_connect_swapped(widget, "destroy",
                             G_CALLBACK(+[](gpointer data)
                                        {
                                            auto* w = static_cast<KeyWatch*>(data);
                                            g_signal_remove_emission_hook(w->pressSignal, w->pressHook);
                                            delete w;
                                        }),
                             watch);
}
} // namespace snap::detail
