// The size of a notebook tab as GTK lays it out, in place of TCM_GETITEMRECT: the allocation
// of the tab's label widget (GTK draws the tab's own padding around it); for a notebook not
// laid out yet (one on a page never shown), the label's own width and the height of the tabs
// of a laid-out notebook around it, else the height GTK measures for a tab of that label. GTK puts every tab
// in one row. False, with nothing written, for a page index out of range or a notebook outside a window. GUI
// thread only; include only from code built with wxWidgets.
#pragma once

#include <cstddef>

class wxNotebook;

namespace snap
{
bool GetNotebookTabSize(const wxNotebook& notebook, size_t page, int& width, int& height);
} // namespace snap
