#include "platform/win32/display/AccessibilityBridge.h"

#include <atk-bridge.h>
#include <cstdlib>
#include <gtk/gtk.h>

namespace
{
constexpr const char* kNoBridge = "NO_AT_BRIDGE";

enum class Bridge
{
    GtkStarts, // nothing held: GTK's start ran the bridge, or the user keeps it off
    HeldForStart,
    Held,
    Started,
};
Bridge g_bridge = Bridge::GtkStarts;
gulong g_mapHook = 0;
guint g_mapSignal = 0;

gboolean StartOnFirstMap(GSignalInvocationHint*, guint, const GValue*, gpointer)
{
    g_mapHook = 0;
    snap::StartAccessibilityBridge();
    // Once is enough: the hook goes.
    return FALSE;
}
} // namespace

namespace snap
{
void HoldAccessibilityBridge()
{
    if (g_bridge != Bridge::GtkStarts || std::getenv(kNoBridge))
        return;
    setenv(kNoBridge, "1", 1);
    g_bridge = Bridge::HeldForStart;
}

void StartAccessibilityBridge()
{
    if (g_bridge != Bridge::Held)
        return;
    g_bridge = Bridge::Started;
    if (g_mapHook)
        g_signal_remove_emission_hook(g_mapSignal, g_mapHook);
    g_mapHook = 0;
    // Without a bus the bridge is not there, as after GTK's own start without one.
    atk_bridge_adaptor_init(nullptr, nullptr);
}

namespace detail
{
void EndAccessibilityBridgeHold()
{
    if (g_bridge != Bridge::HeldForStart)
        return;
    unsetenv(kNoBridge);
    g_bridge = Bridge::Held;
    g_mapSignal = g_signal_lookup("map", GTK_TYPE_WIDGET);
    if (g_mapSignal)
        g_mapHook = g_signal_add_emission_hook(g_mapSignal, 0, StartOnFirstMap, nullptr, nullptr);
}
} // namespace detail
} // namespace snap
