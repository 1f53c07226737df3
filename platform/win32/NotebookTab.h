// The size of a notebook tab as GTK lays it out, in place of TCM_GETITEMRECT: the allocation
// of the tab's label widget (GTK draws the tab's own padding around it). GTK puts every tab
// in one row. False, with nothing written, for a page index out of range or a notebook not
// yet laid out. GUI thread only; include only from code built with wxWidgets.
#pragma once

#include <cstddef>

class wxNotebook;

namespace snap
{
bool GetNotebookTabSize(const wxNotebook& notebook, size_t page, int& width, int& height);
} // namespace snap
