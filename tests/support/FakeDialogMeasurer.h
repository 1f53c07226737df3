// A dialog measurer of fixed sizes for building dialog templates without a display: every
// character is 6 pixels wide, a line 13 pixels high, the stock font "Fixture" of -11 pixels
// at 96 dpi, and the trial window answers base units of 6 x 13 (1024 dialog units are
// 1536 x 1664 pixels). Installed for its lifetime.
#pragma once

#include "framework/DialogMeasure.h"

#include <cwchar>

class CFakeDialogMeasurer : public IDialogMeasurer
{
public:
    CFakeDialogMeasurer() : m_previous(InstallDialogMeasurer(this)) {}
    ~CFakeDialogMeasurer() override { InstallDialogMeasurer(m_previous); }
    CFakeDialogMeasurer(const CFakeDialogMeasurer&) = delete;
    CFakeDialogMeasurer& operator=(const CFakeDialogMeasurer&) = delete;

    bool GetStockFont(DialogStockFont, LOGFONTW& font) override
    {
        font = LOGFONTW{};
        font.lfHeight = -11;
        font.lfWeight = 400;
        std::wcscpy(font.lfFaceName, L"Fixture");
        return true;
    }
    int GetLogPixelsY() override { return 96; }
    int GetSystemMetrics(int index) override { return index == 71 ? 13 : (index == 1 ? 768 : 0); }
    SIZE MeasureText(const LOGFONTW&, const std::wstring& text, UINT, int) override
    {
        return SIZE{6 * static_cast<LONG>(text.size()), 13};
    }
    bool MeasureDialogScale(const BYTE*, size_t, HWND, int& scaleX, int& scaleY) override
    {
        ++trials;
        scaleX = 1536;
        scaleY = 1664;
        return true;
    }

    int trials = 0;

private:
    IDialogMeasurer* m_previous;
};
