#include "platform/win32/display/Input.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <string>

UINT GetDoubleClickTime()
{
    constexpr UINT kDefault = 500;
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return kDefault;
    // GTK has a default of its own when no XSETTINGS manager runs: only a desktop's setting counts.
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(x));
    if (XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) == 0)
        return kDefault;
    GtkSettings* settings = gtk_settings_get_default();
    gint time = 0;
    if (settings)
        g_object_get(settings, "gtk-double-click-time", &time, nullptr);
    return time > 0 ? static_cast<UINT>(time) : kDefault;
}
