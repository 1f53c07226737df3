// One line of text as every DC lays it out: the characters in their bidirectional order,
// shaped, and set in the requested face or, for what it lacks, in the faces that fontconfig
// links to it. Measuring and drawing take the same layout, so that a measured width is the
// drawn one, on the screen and on paper alike.
//
// Used with Lock() held (the layout engine's state is shared).
#pragma once

#include "platform/win32/gdi/detail/GdiObjects.h"

#include <string>
#include <string_view>
#include <vector>

namespace snap::gdi
{
// The face a line starts in.
struct LineFont
{
    std::string family; // empty: the system's sans-serif face
    int weight = 400;   // 100 (thin) to 900 (black)
    bool italic = false;
    double em = 16; // pixels per em
};

struct LaidLine
{
    int width = 0;              // whole pixels, as the glyphs advance
    std::vector<GlyphRun> runs; // left to right
    // The pixels from the origin that the character at the index asked for covers; both 0
    // without one.
    int markLeft = 0;
    int markRight = 0;
};

// text: one line (paragraph separators in it are drawn, not broken at). mark: the index of
// a character whose place is wanted (an underlined prefix), or -1.
LaidLine LayOutLine(const LineFont& font, std::wstring_view text, int mark = -1);
} // namespace snap::gdi
