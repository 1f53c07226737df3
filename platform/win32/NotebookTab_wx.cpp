#include "platform/win32/NotebookTab.h"

#include <algorithm>
#include <gtk/gtk.h>
#include <wx/notebook.h>

namespace snap
{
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
        // high, taller than their labels), else the label's own height.
        if (!gtk_widget_get_visible(label) || !gtk_widget_is_toplevel(gtk_widget_get_toplevel(label)))
            return false;
        GtkRequisition natural{};
        gtk_widget_get_preferred_size(label, nullptr, &natural);
        width = natural.width;
        height = natural.height;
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
