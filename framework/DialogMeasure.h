// What the dialogs built from descriptions measure with: the stock fonts, the screen's
// resolution and metrics, text extents as DrawText's DT_CALCRECT gives them, and the trial
// window that tells the pixels of 1024 dialog units of a template's font.
//
// The program uses the layer's (CDialogMeasurer below: the layer's fonts and the dialog
// stand-in's MapDialogRect on a hidden window made from the template). Tests install a
// measurer of fixed sizes with InstallDialogMeasurer, so that templates can be built without
// a display and their bytes compared. The installed measurer must outlive its use; null
// puts the layer's back. User-interface thread only.
#pragma once

#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/WinTypes.h"

#include <string>

enum class DialogStockFont
{
    DefaultGui, // DEFAULT_GUI_FONT
    System,     // SYSTEM_FONT, the font of a fresh screen device context
};

// DrawText's formats as the controls measure with them (always with DT_CALCRECT).
constexpr UINT kMeasureWordBreak = 0x0010;  // DT_WORDBREAK
constexpr UINT kMeasureSingleLine = 0x0020; // DT_SINGLELINE

class IDialogMeasurer
{
public:
    virtual ~IDialogMeasurer() = default;
    // False when the stock object is missing.
    virtual bool GetStockFont(DialogStockFont which, LOGFONTW& font) = 0;
    // LOGPIXELSY of the screen.
    virtual int GetLogPixelsY() = 0;
    virtual int GetSystemMetrics(int index) = 0;
    // The size in pixels of the text drawn in the font with DT_CALCRECT and the format, in a
    // rectangle width pixels wide (lines broken at words with kMeasureWordBreak).
    virtual SIZE MeasureText(const LOGFONTW& font, const std::wstring& text, UINT format, int width) = 0;
    // The trial window: the template made into a hidden dialog, (0, 0, 1024, 1024) mapped
    // with MapDialogRect; false when the window cannot be made.
    virtual bool MeasureDialogScale(const BYTE* dialogTemplate, size_t size, HWND parent, int& scaleX,
                                    int& scaleY) = 0;
};

// The measurer in use: the installed one, else the layer's.
IDialogMeasurer& GetDialogMeasurer();
// Installs a measurer (null: the layer's again); the one installed before.
IDialogMeasurer* InstallDialogMeasurer(IDialogMeasurer* measurer);

// a × b ÷ c rounded half away from zero, as MulDiv does; -1 when c is 0.
int DialogMulDiv(int a, int b, int c);
