// The XOR frames of the selection windows, as MFC's CDC::DrawDragRect draws them with a
// brush of the caller's: a frame of thickness size inside rect, inverted by the brush
// (PATINVERT: each pixel XOR the brush colour). With last, the previous frame (thickness
// lastSize) is taken away in the same pass, so only the difference of the two is touched;
// drawing one frame twice leaves no trace. A null or empty rect draws no new frame, a null
// or empty last removes none. The DC's state is as it was afterwards. GUI thread.
#pragma once

#include "platform/win32/gdi/Gdi.h"

namespace snap
{
void DrawBrushDragRect(HDC dc, const RECT* rect, SIZE size, const RECT* last, SIZE lastSize, HBRUSH brush);
} // namespace snap
