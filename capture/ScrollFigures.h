// The arithmetic of the scrollable-window wrappers: what one probe of a scroll bar tells (its
// range maximum, page size and the positions before and after one line down) about the line
// step, the rows of a line, the height of the document and the strips that a step uncovers.
//
// A probe whose line step (pos1 - pos0) or lines per page (page / line step) comes out 0
// cannot be used. The wrapper of a window's own scroll bar then answers neutral values (a
// count of 0, empty strips, the view as the document); the wrapper of a separate scroll-bar
// control throws CScrollFigureError, which makes the capture method that asked report
// failure. No division by 0 is ever carried out. Rectangles are the view's client
// coordinates. Pure, any thread.
#pragma once

#include "platform/win32/headless/WinTypes.h"

#include <stdexcept>

class CScrollFigureError : public std::runtime_error
{
public:
    CScrollFigureError() : std::runtime_error("the scroll bar's figures give a step of 0") {}
};

class CScrollFigures
{
public:
    CScrollFigures(int maximum, UINT page, int pos0, int pos1, const RECT& view);

    bool IsUsable() const { return m_lineStep != 0 && m_linesPerPage != 0; }
    int LineStep() const { return m_lineStep; }
    int LinesPerPage() const { return m_linesPerPage; }
    int RowsPerLine() const;

    // A window's own scroll bar: neutral values for an unusable probe.
    int StyleStepCount() const;
    RECT StyleDocumentRect() const;
    RECT StyleStepStrip() const;
    // A scroll-bar control: CScrollFigureError for an unusable probe.
    int BarStepCount() const;
    RECT BarDocumentRect() const;
    RECT BarStepStrip() const;

    // The strip still to grab at the end: empty when the last line down did not move (pos1 ==
    // pos0) or the figures cannot say how high one line is.
    static RECT LastStrip(const RECT& view, UINT page, int pos0, int pos1);

private:
    RECT Document() const;
    int m_maximum;
    int m_page;
    int m_pos0;
    RECT m_view;
    int m_lineStep;
    int m_linesPerPage;
};
