#include "platform/win32/display/NotebookTab.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <wx/notebook.h>

namespace snap
{
namespace
{
// The frame around a notebook's pages that the callers add to the tabs' height.
constexpr int kPageFrame = 7;

int MeasuredTabHeight(GtkPositionType side, int labelHeight)
{
    GtkWidget* probe = gtk_notebook_new();
    g_object_ref_sink(probe);
    gtk_notebook_set_tab_pos(GTK_NOTEBOOK(probe), side);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_widget_set_size_request(label, -1, labelHeight);
    gtk_notebook_append_page(GTK_NOTEBOOK(probe), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0), label);
    gtk_widget_show_all(probe);
    int minimum = 0;
    int natural = 0;
    gtk_widget_get_preferred_height(probe, &minimum, &natural);
    gtk_widget_destroy(probe);
    g_object_unref(probe);
    return natural - kPageFrame;
}
} // namespace

bool GetNotebookTabSize(const wxNotebook& notebook, size_t page, int& width, int& height)
{
    if (page >= notebook.GetPageCount())
        return false;
    GtkWidget* widget = notebook.GetHandle();
    if (!widget || !GTK_IS_NOTEBOOK(widget))
        return false;
    GtkNotebook* book = GTK_NOTEBOOK(widget);
    GtkWidget* child = gtk_notebook_get_nth_page(book, int(page));
    GtkWidget* label = child ? gtk_notebook_get_tab_label(book, child) : nullptr;
    if (!label)
        return false;
    if (!gtk_widget_get_realized(label))
    {
        // A notebook on a page not shown yet: its label's own width, and the height of the
        // laid-out tabs of a notebook around it (the theme makes tabs of one kind equally
        // high, taller than their labels), else a tab of the label as GTK measures it.
        if (!gtk_widget_get_visible(label) || !gtk_widget_is_toplevel(gtk_widget_get_toplevel(label)))
            return false;
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(label, nullptr, &natural);
        width = natural.width;
        height = natural.height;
        // GTK draws a tab's padding and border around its label. An empty notebook of one
        // tab as tall as this label, measured apart (this one's measure follows the size
        // wx gives it), is that tab over the frame around the pages, which the caller adds.
        // From the label's height alone a page not shown yet came out too short and
        // squeezed its controls until the dialog grew.
        height = std::max(height, MeasuredTabHeight(gtk_notebook_get_tab_pos(book), natural.height));
        const GtkPositionType side = gtk_notebook_get_tab_pos(book);
        for (GtkWidget* outer = gtk_widget_get_ancestor(gtk_widget_get_parent(widget), GTK_TYPE_NOTEBOOK);
             outer; outer = gtk_widget_get_ancestor(gtk_widget_get_parent(outer), GTK_TYPE_NOTEBOOK))
        {
            GtkNotebook* around = GTK_NOTEBOOK(outer);
            GtkWidget* shown = gtk_notebook_get_nth_page(around, gtk_notebook_get_current_page(around));
            GtkWidget* tab = shown ? gtk_notebook_get_tab_label(around, shown) : nullptr;
            if (gtk_notebook_get_tab_pos(around) != side || !tab || !gtk_widget_get_realized(tab))
                continue;
            GtkAllocation laidOut{};
            gtk_widget_get_allocation(tab, &laidOut);
            height = std::max(height, laidOut.height);
            break;
        }
        return true;
    }
    GtkAllocation allocation{};
    gtk_widget_get_allocation(label, &allocation);
    width = allocation.width;
    height = allocation.height;
    return true;
}
} // namespace snap
