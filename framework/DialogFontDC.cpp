/*
 * Works out the font once, in the constructor, by reading a stock font through the current
 * measurer and scaling it.
 */
#include "framework/DialogFontDC.h"

#include "framework/DialogMeasure.h"

#include <cstdlib>

CDialogFontDC::CDialogFontDC(bool enlarge, int size, HDC dc) : m_dc(dc)
{
    IDialogMeasurer& measurer = GetDialogMeasurer();
    if (!measurer.GetStockFont(DialogStockFont::DefaultGui, m_font) &&
        !measurer.GetStockFont(DialogStockFont::System, m_font))
    {
        m_font = LOGFONTW{};
        m_pointSize = 10;
    }
    else
    {
        const int dpi = measurer.GetLogPixelsY();
        // At 96 dpi a height of -13 gives 9.75, rounded to 10 points.
        m_pointSize = dpi > 0 ? DialogMulDiv(std::abs(m_font.lfHeight), 72, dpi) : 10;
    }
    if (enlarge)
        m_font.lfHeight = m_font.lfHeight * 12 / 10;
    // Integer steps: -13 enlarged is -15, and size 2 makes that -22.
    m_font.lfHeight = m_font.lfHeight * (size + 1) / 2;
}
