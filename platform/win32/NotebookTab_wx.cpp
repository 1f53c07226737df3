#include "platform/win32/NotebookTab.h"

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
    if (!label || !gtk_widget_get_realized(label))
        return false;
    GtkAllocation allocation{};
    gtk_widget_get_allocation(label, &allocation);
    width = allocation.width;
    height = allocation.height;
    return true;
}
} // namespace snap
