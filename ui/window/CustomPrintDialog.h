// CCustomPrintDialog: the print command's print dialog, the program's template 1539 with a
// page preview of its own (control 1017, wxStaticPreview) and, on Print, the checks of the
// copies and of the margins against the printer's printable area.
//
// OK: a copies field that is empty or not above 0 keeps the dialog open with its message.
// Otherwise the printer settings get the fields mask 0x1030F and the pages' orientation
// (SheetType 0 portrait, 1 landscape, 2 as it was, others portrait); a printer DC of the
// settings gives the unprintable borders, and margins (the pages' sheet margins, inches)
// smaller than a border ask whether to go on (No stays). The settings keep the orientation
// for the caller. Without settings OK ends the dialog without the margin check.
//
// The pages are borrowed: the print-layout dialog's, which outlives this dialog. GUI thread.
#pragma once

#include "ui/window/LayoutPages.h"
#include "ui/window/StaticPreview.h"

#include "platform/mfc/PrintDialog.h"

#include <array>

class CCustomPrintDialog : public CPrintDialog
{
public:
    CCustomPrintDialog(bool printSetupOnly, const LayoutPages* pages, CWnd* parent, DWORD flags);

    // False (with the message shown) when the copies field is empty or not above 0.
    bool ValidateCopies();
    // Shows (SW_SHOW) or hides the template's print controls; the selection button stays
    // as it is enabled.
    void ShowControls(int command);

    // The printer's unprintable borders (left, top, right, bottom, device pixels) against
    // margins in inches at the DC's resolution: true when every margin covers its border.
    static bool MarginsInsidePrintableArea(HDC printer, const SheetMargins& margins);
    // The orientation that the settings get for a sheet type; 0 keeps theirs.
    static short OrientationOfSheetType(int sheetType);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    wxStaticPreview m_preview;
    const LayoutPages* m_pages;
};
