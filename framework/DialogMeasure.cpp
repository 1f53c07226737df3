/*
 * Supplies the measurements for building dialogs through one exchangeable object.
 * GetDialogMeasurer answers with the installed measurer or else g_layer, and InstallDialogMeasurer
 * changes that choice for the whole process without taking ownership.
 */
#include "framework/DialogMeasure.h"

#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/gdi/TextExtent.h"

namespace
{
// The layer's: the desktop's GUI font, the screen, FreeType text extents and a hidden
// dialog made from the template.
class CDialogMeasurer : public IDialogMeasurer
{
public:
    bool GetStockFont(DialogStockFont, LOGFONTW& font) override
    {
        // The desktop has one GUI font; a fresh device context holds the same.
        return snap::GetDesktopGuiFont(font);
    }
    int GetLogPixelsY() override { return snap::GetScreenLogPixelsY(); }
    int GetSystemMetrics(int index) override { return ::GetSystemMetrics(index); }
    SIZE MeasureText(const LOGFONTW& font, const std::wstring& text, UINT format, int width) override
    {
        return snap::MeasureTextExtent(font, text, format, width);
    }
    bool MeasureDialogScale(const BYTE* dialogTemplate, size_t, HWND parent, int& scaleX,
                            int& scaleY) override
    {
        // The procedure handles no message; the window exists only so that MapDialogRect can use
        // its font, and it is destroyed on both outcomes of the mapping.
        const HWND trial = CreateDialogIndirectParamW(
            nullptr, dialogTemplate, parent, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
        if (!trial)
            return false;
        // Mapping 1024 units at once keeps the fraction that a single unit would lose: 1792 pixels
        // mean 1.75 a unit.
        RECT r{0, 0, 1024, 1024};
        const BOOL mapped = MapDialogRect(trial, &r);
        DestroyWindow(trial);
        if (!mapped)
            return false;
        scaleX = r.right;
        scaleY = r.bottom;
        return true;
    }
};

CDialogMeasurer g_layer;
IDialogMeasurer* g_installed = nullptr;
} // namespace

IDialogMeasurer& GetDialogMeasurer()
{
    return g_installed ? *g_installed : g_layer;
}

IDialogMeasurer* InstallDialogMeasurer(IDialogMeasurer* measurer)
{
    // Handing the returned pointer back later restores the earlier choice.
    IDialogMeasurer* const previous = g_installed;
    g_installed = measurer;
    return previous;
}

int DialogMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // Works on 64-bit magnitudes, so the product cannot overflow and halves round away from zero:
    // 13 × 72 ÷ 96 is (936 + 48) / 96 = 10, and -7 × 1 ÷ 2 is -((7 + 1) / 2) = -4.
    const long long product = static_cast<long long>(a) * b;
    const long long half = (c < 0 ? -static_cast<long long>(c) : c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (product < 0 ? -product : product) + half;
    const long long quotient = magnitude / (c < 0 ? -static_cast<long long>(c) : c);
    return static_cast<int>(negative ? -quotient : quotient);
}
