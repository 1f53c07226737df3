// Text in a logical font, measured and drawn through fontconfig and FreeType: the one text
// measure of the layer's dialogs, so that a text is drawn exactly as wide as it was
// measured (the statics of dialogs draw with DrawTextLines).
//
// Fonts resolve as CreateFontIndirectW does (GdiFont.h). Heights: lfHeight < 0 is the
// character height (the em) in pixels, > 0 the cell height (ascent + descent), 0 a default
// of 13 pixels of em. Widths are the sums of hinted advances, whole pixels; a line is as
// high as the font's ascent + descent. Formats are DrawText's (DT_WORDBREAK breaks lines at
// blanks within width, a word wider than width keeps a line of its own; DT_SINGLELINE keeps
// one line; without DT_NOPREFIX "&" marks the next character and "&&" is one "&"). Text of
// no lines measures 0 wide and one line high. A font that cannot be read measures and draws
// nothing ({0, 0}). Any thread; one lock.
#pragma once

#include "platform/win32/gdi/GdiFont.h"

#include <cstdint>
#include <string_view>

constexpr UINT kTextCenter = 0x0001;     // DT_CENTER
constexpr UINT kTextRight = 0x0002;      // DT_RIGHT
constexpr UINT kTextWordBreak = 0x0010;  // DT_WORDBREAK
constexpr UINT kTextSingleLine = 0x0020; // DT_SINGLELINE
constexpr UINT kTextNoPrefix = 0x0800;   // DT_NOPREFIX

namespace snap
{
SIZE MeasureTextExtent(const LOGFONTW& font, std::wstring_view text, UINT format, int width);
// Draws the lines into 32-bit pixels (bytes blue, green, red, x; rows of stride bytes)
// inside the rectangle (0, 0, width, height), aligned as format says, blending the glyphs'
// coverage with the colour; mnemonics are underlined.
void DrawTextLines(const LOGFONTW& font, std::wstring_view text, UINT format, COLORREF color, uint8_t* pixels,
                   int stride, int width, int height);
// The base units of dialogs with this font: the average width of the 52 letters A-Z a-z,
// rounded, and the font's height; {0, 0} when the font cannot be read.
SIZE FontBaseUnits(const LOGFONTW& font);
} // namespace snap
