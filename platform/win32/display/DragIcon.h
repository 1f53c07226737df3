// The picture that follows the pointer during the next drag out of a window. wx on GTK 3
// puts a blank box of its own on the drag as the drag begins, so the layer hands the
// picture to GTK itself then, and again once wx has put its box there.
//
// SetNextDragIcon: the next drag that starts from window shows rgba (straight RGBA rows,
// top-down, width x height) with its hot spot at (hotX, hotY); later drags show the
// toolkit's own icon again. Nothing happens for a window without a native widget or an
// empty picture. GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

class wxWindow;

namespace snap
{
void SetNextDragIcon(wxWindow* window, const std::vector<uint8_t>& rgba, int width, int height, int hotX,
                     int hotY);
} // namespace snap
