// Labels over the frozen desktop: black text with a one-pixel halo in a bold monospaced font
// ("Courier New", weight 600), readable on any background. DrawText gives a white halo,
// DrawMultilineText a red one; the callers choose the background mode (TRANSPARENT).
//
// Heights are the font's lfHeight (logical units); escapement is in tenths of a degree
// (0 horizontal, 900 running upwards from (x, y), so y is the bottom of the text's box).
// Extents are those of the unrotated text. The device contexts are the caller's; the
// painter selects its font into one DC at a time (SelectFont ... RestoreFont) and leaves
// the DC's text colour as it found it. GUI thread.
#pragma once

#include "platform/win32/gdi/GdiFont.h"

#include <string>
#include <vector>

class COutlineTextPainter
{
public:
    COutlineTextPainter() = default;
    COutlineTextPainter(const COutlineTextPainter&) = delete;
    COutlineTextPainter& operator=(const COutlineTextPainter&) = delete;
    ~COutlineTextPainter();

    // Makes the painter font anew and selects it, keeping the font it replaced.
    void SelectFont(HDC dc, int height, int escapement);
    // Selects the kept font back and deletes the painter font.
    void RestoreFont(HDC dc);

    void DrawText(HDC dc, int x, int y, const std::wstring& text, int escapement, int height);
    // Widest line by the sum of the lines' heights; (0, 0) for no lines.
    SIZE MeasureText(HDC dc, const std::wstring& text, int height, int escapement);
    void DrawMultilineText(HDC dc, int x, int y, const std::wstring& text, int height);

    // CR and LF end a line (empty lines are dropped), tabs are dropped, and every line is
    // padded with blanks to the longest one's length.
    static void SplitLines(const std::wstring& text, std::vector<std::wstring>& lines);

private:
    void DrawOutlined(HDC dc, int x, int y, const std::wstring& text, COLORREF halo);

    HGDIOBJ m_previousFont = nullptr; // null when none is selected
    HFONT m_font = nullptr;
};

// The one painter of the program, made by a static initialiser.
extern COutlineTextPainter g_OutlineTextPainter;
