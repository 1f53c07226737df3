/*
 * Turns one scroll-bar probe into step counts, document sizes and strips. The constructor derives
 * the line step and the whole lines per page, and the other figures rest on those two integer
 * divisions. The Style methods answer neutral values for an unusable probe, while the Bar methods
 * throw, except that BarStepStrip first answers an empty strip for a zero page or step.
 */
#include "capture/ScrollFigures.h"

namespace
{
int Height(const RECT& r)
{
    return r.bottom - r.top;
}
} // namespace

CScrollFigures::CScrollFigures(int maximum, UINT page, int pos0, int pos1, const RECT& view)
    : m_maximum(maximum), m_page(int(page)), m_pos0(pos0), m_view(view), m_lineStep(pos1 - pos0),
      m_linesPerPage(m_lineStep ? m_page / m_lineStep : 0)
{
}

int CScrollFigures::RowsPerLine() const
{
    return m_linesPerPage ? Height(m_view) / m_linesPerPage : 0;
}

RECT CScrollFigures::Document() const
{
    // With maximum 100, page 10, positions 0 and 1 and a view 200 rows high, a line is 20 rows and
    // the document 20 * 91 + 200 = 2020 rows. Callers check IsUsable first, since a zero step
    // would divide by zero here.
    return RECT{0, 0, m_view.right - m_view.left,
                RowsPerLine() * ((m_maximum - m_page) / m_lineStep + 1) + Height(m_view)};
}

int CScrollFigures::StyleStepCount() const
{
    return IsUsable() ? (m_maximum - m_page - m_pos0) / m_lineStep : 0;
}

RECT CScrollFigures::StyleDocumentRect() const
{
    return IsUsable() ? Document() : m_view;
}

RECT CScrollFigures::StyleStepStrip() const
{
    if (!IsUsable())
        return RECT{};
    RECT strip = m_view;
    strip.top = strip.bottom - RowsPerLine();
    return strip;
}

int CScrollFigures::BarStepCount() const
{
    if (!IsUsable())
        throw CScrollFigureError();
    return (m_maximum - m_page - m_pos0) / m_lineStep + 1;
}

RECT CScrollFigures::BarDocumentRect() const
{
    if (!IsUsable())
        throw CScrollFigureError();
    return Document();
}

RECT CScrollFigures::BarStepStrip() const
{
    RECT strip = m_view;
    if (m_page == 0 || m_lineStep == 0)
    {
        strip.top = strip.bottom;
        return strip;
    }
    if (m_linesPerPage == 0)
        throw CScrollFigureError();
    strip.top = strip.bottom - Height(m_view) / m_linesPerPage;
    return strip;
}

RECT CScrollFigures::LastStrip(const RECT& view, UINT page, int pos0, int pos1)
{
    const int step = pos1 - pos0;
    const int lines = step ? int(page) / step : 0;
    if (lines == 0)
        return RECT{};
    RECT strip = view;
    strip.top = strip.bottom - Height(view) / lines;
    return strip;
}
