// The font dialog of the header/footer dialog: a family, a point size and a colour. GTK's
// own chooser has no colour and cannot be driven without a person, so this is a small
// dialog of ours.
//
// Test seam: SetLayoutFontHandler takes every request instead of showing the dialog
// (nullptr shows it again); the handler edits font and colour and returns whether the
// user chose OK. GUI thread only.
#pragma once

#include "ui/window/HeaderFooterSettings.h"

#include <functional>

class wxWindow;

// Shows the dialog over parent with font and colour as the initial choice; on OK they
// receive the choice and the result is true. Cancel leaves both unchanged.
bool ChooseLayoutFont(wxWindow* parent, LayoutFont& font, COLORREF& colour);

namespace snap
{
using LayoutFontHandler = std::function<bool(LayoutFont& font, COLORREF& colour)>;
void SetLayoutFontHandler(LayoutFontHandler handler);
} // namespace snap
