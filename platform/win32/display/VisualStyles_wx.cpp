#include "platform/win32/display/VisualStyles.h"

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/BitmapTypes.h"
#include "platform/win32/headless/CString.h"

#include <algorithm>
#include <cmath>
#include <gtk/gtk.h>

// The title bar and its button as GTK's own title bar is styled: window > headerbar.titlebar
// > button.titlebutton(.close).
struct ThemeData
{
    GtkStyleContext* window = nullptr;
    GtkStyleContext* bar = nullptr;
    GtkStyleContext* button = nullptr;
    GtkStyleContext* closeButton = nullptr;
};

namespace
{
constexpr int kBarMargin = 16;
DWORD g_appProperties = STAP_ALLOW_NONCLIENT | STAP_ALLOW_CONTROLS | STAP_ALLOW_WEBCONTENT;

GtkStyleContext* Context(GtkWidgetPath* path, GtkStyleContext* parent)
{
    GtkStyleContext* context = gtk_style_context_new();
    gtk_style_context_set_path(context, path);
    if (parent)
        gtk_style_context_set_parent(context, parent);
    return context;
}

void AppendNode(GtkWidgetPath* path, GType type, const char* name, std::initializer_list<const char*> classes)
{
    gtk_widget_path_append_type(path, type);
    gtk_widget_path_iter_set_object_name(path, -1, name);
    for (const char* c : classes)
        gtk_widget_path_iter_add_class(path, -1, c);
}

GtkStateFlags Flags(int state)
{
    switch (state)
    {
    case CBS_HOT:
        return GTK_STATE_FLAG_PRELIGHT;
    case CBS_PUSHED:
        return GtkStateFlags(GTK_STATE_FLAG_PRELIGHT | GTK_STATE_FLAG_ACTIVE);
    case CBS_DISABLED:
        return GTK_STATE_FLAG_INSENSITIVE;
    default:
        return GTK_STATE_FLAG_NORMAL;
    }
}

// GTK's title buttons show a symbolic icon: the cross is drawn in the button's colour at the
// size of such an icon, in the middle.
void DrawCross(cairo_t* cr, GtkStyleContext* button, int width, int height)
{
    GdkRGBA colour{};
    gtk_style_context_get_color(button, gtk_style_context_get_state(button), &colour);
    const double side = std::max(4.0, std::floor(std::min(width, height) * 0.4));
    const double x = std::floor((width - side) / 2), y = std::floor((height - side) / 2);
    gdk_cairo_set_source_rgba(cr, &colour);
    cairo_set_line_width(cr, std::max(1.5, side / 6));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + side, y + side);
    cairo_move_to(cr, x + side, y);
    cairo_line_to(cr, x, y + side);
    cairo_stroke(cr);
}
} // namespace

void SetThemeAppProperties(DWORD flags)
{
    g_appProperties = flags;
}

HTHEME OpenThemeData(HWND, LPCWSTR classList)
{
    if (!(g_appProperties & STAP_ALLOW_CONTROLS) || !classList ||
        snap::CompareNoCase(classList, L"Window") != 0 || !gdk_screen_get_default())
        return nullptr;
    auto* theme = new ThemeData;
    GtkWidgetPath* path = gtk_widget_path_new();
    AppendNode(path, GTK_TYPE_WINDOW, "window", {"background"});
    theme->window = Context(path, nullptr);
    AppendNode(path, GTK_TYPE_HEADER_BAR, "headerbar", {"titlebar", "header-bar"});
    theme->bar = Context(path, theme->window);
    GtkWidgetPath* closePath = gtk_widget_path_copy(path);
    AppendNode(path, GTK_TYPE_BUTTON, "button", {"titlebutton"});
    theme->button = Context(path, theme->bar);
    AppendNode(closePath, GTK_TYPE_BUTTON, "button", {"titlebutton", "close"});
    theme->closeButton = Context(closePath, theme->bar);
    gtk_widget_path_unref(closePath);
    gtk_widget_path_unref(path);
    return theme;
}

HRESULT CloseThemeData(HTHEME theme)
{
    if (!theme)
        return E_INVALIDARG;
    g_object_unref(theme->closeButton);
    g_object_unref(theme->button);
    g_object_unref(theme->bar);
    g_object_unref(theme->window);
    delete theme;
    return S_OK;
}

HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rect, const RECT* clip)
{
    if (!theme || !rect || (part != WP_SYSBUTTON && part != WP_MINBUTTON && part != WP_CLOSEBUTTON))
        return E_INVALIDARG;
    RECT shown = *rect;
    if (clip && !IntersectRect(&shown, rect, clip))
        return S_OK;
    const int width = rect->right - rect->left, height = rect->bottom - rect->top;
    if (width <= 0 || height <= 0)
        return E_INVALIDARG;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(surface);
        return E_FAIL;
    }
    cairo_t* cr = cairo_create(surface);
    // The title bar under the button: a button in its normal state has no background of its
    // own. The bar reaches past the button on every side, so that its rounded corners do not
    // show, over the window's background in case the bar has none.
    gtk_render_background(theme->window, cr, 0, 0, width, height);
    gtk_render_background(theme->bar, cr, -kBarMargin, -kBarMargin, width + 2 * kBarMargin,
                          height + 2 * kBarMargin);
    GtkStyleContext* button = part == WP_CLOSEBUTTON ? theme->closeButton : theme->button;
    gtk_style_context_set_state(button, Flags(state));
    gtk_render_background(button, cr, 0, 0, width, height);
    gtk_render_frame(button, cr, 0, 0, width, height);
    if (part == WP_CLOSEBUTTON)
        DrawCross(cr, button, width, height);
    cairo_destroy(cr);
    cairo_surface_flush(surface);

    // Over the title bar's opaque background the pixels are whole; cairo's native-endian
    // ARGB words are the bytes of a 32-bit top-down DIB.
    BITMAPINFO info = snap::TopDownDibInfo(width, height);
    const int stride = cairo_image_surface_get_stride(surface);
    HRESULT result = S_OK;
    if (stride == width * 4)
    {
        const int sx = shown.left - rect->left, sy = shown.top - rect->top;
        const int sw = shown.right - shown.left, sh = shown.bottom - shown.top;
        if (StretchDIBits(hdc, shown.left, shown.top, sw, sh, sx, sy, sw, sh,
                          cairo_image_surface_get_data(surface), &info, DIB_RGB_COLORS, SRCCOPY) == 0)
            result = E_FAIL;
    }
    else
        result = E_FAIL;
    cairo_surface_destroy(surface);
    return result;
}
