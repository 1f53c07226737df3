// Loading a dialog of the toolbar's commands from its layout file in the program's
// "wxWidgets" folder (UiPictures.h finds the file), and what such a dialog does without it.
//
// A dialog whose layout did not load has no window of its own, and wx cannot run it modally.
// Its ShowModal then says in a warning box (owned by the dialog's parent, the product name as
// caption) which layout file is missing and returns wxID_CANCEL without showing anything, so
// the command that asked for it does nothing. Every dialog of the output commands follows
// this rule. GUI thread only.
#pragma once

#include <wx/dialog.h>

namespace snap
{
// Loads file (a name in the "wxWidgets" folder) and creates dialog as its resource with
// parent; true when the dialog has its window and controls, and then it takes the keyboard
// as it shows (snap::PresentWhenShown). A missing or broken file is false, nothing logged.
bool LoadDialogLayout(wxDialog& dialog, wxWindow* parent, const wchar_t* file, const char* resource);
// The box for a layout that did not load, naming the file; wxID_CANCEL.
int ReportMissingLayout(wxWindow* parent, const wchar_t* file);
// The product's name for captions and titles.
wxString ProductDisplayName();
} // namespace snap
