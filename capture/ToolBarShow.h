// Showing and hiding the toolbar window as the program does: shown, it is brought to the
// front and painted at once.
#pragma once

class IToolBarWindow;

namespace snap
{
// Shows (in front) or hides toolbar; true when its visibility changed.
bool ShowToolBarWindow(IToolBarWindow& toolbar, bool show);
} // namespace snap
