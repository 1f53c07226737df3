/*
 * Prepares a print dialog from a template and lets it close only after its own checks have passed.
 * The constructor fills m_pd, because the template has to be known before the window is created;
 * OnInitDialog then connects the preview control with the borrowed pages. OnOK checks the copies
 * first, writes the fields mask and the orientation into the DEVMODE, and opens a DC from that
 * same block, so the margins are measured on the sheet as it will be turned.
 */
#include "ui/window/CustomPrintDialog.h"

#include "ui/window/DialogLayout.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/mfc/WinApp.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/headless/GlobalMemory.h"
#include "platform/win32/headless/Resource.h"

#include <cwchar>

namespace
{
constexpr WORD kPrintTemplate = 1539;
constexpr int kPreviewControl = 1017;
// DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
// DM_DEFAULTSOURCE | DM_FORMNAME
constexpr DWORD kSettingsFields = 0x1030F;

// The print controls of the template that ShowControls shows or hides.
constexpr int kPrintControls[] = {1075, 1093, 1139, 1025, 1095, 1099, 1094, 1098, 1097,
                                  1101, 1096, 1100, 1072, 1056, 1058, 1089, 1152, 1090,
                                  1153, 1057, 1073, 1092, 1154, 1086, 1041};

std::wstring Caption()
{
    return std::wstring(snap::ProductDisplayName().wc_str()) + L" ";
}
} // namespace

CCustomPrintDialog::CCustomPrintDialog(bool printSetupOnly, const LayoutPages* pages, CWnd* parent,
                                       DWORD flags)
    : CPrintDialog(printSetupOnly ? TRUE : FALSE, flags, parent), m_pages(pages)
{
    // The name and instance below are ignored by the common dialog unless this flag is set; the
    // template is then looked up in the module given by hInstance.
    m_pd.Flags |= PD_ENABLEPRINTTEMPLATE;
    m_pd.lpPrintTemplateName = MAKEINTRESOURCEW(kPrintTemplate);
    m_pd.hInstance = AfxGetInstanceHandle();
}

BOOL CCustomPrintDialog::OnInitDialog()
{
    try
    {
        CPrintDialog::OnInitDialog();
        ShowControls(SW_SHOW);
        m_preview.SubclassDlgItem(kPreviewControl, this);
        m_preview.SetLayout(m_pages);
        return TRUE;
    }
    catch (...)
    {
        return FALSE;
    }
}

void CCustomPrintDialog::ShowControls(int command)
{
    // An id that the template does not have gives a null handle and is skipped.
    for (int id : kPrintControls)
        if (HWND control = ::GetDlgItem(m_hWnd, id))
            ::ShowWindow(control, command);
}

bool CCustomPrintDialog::ValidateCopies()
{
    wchar_t text[32] = {};
    GetDlgItemTextW(m_hWnd, kPrintCopies, text, 32);
    wchar_t* end = nullptr;
    // wcstol leaves end at the first character it could not use, so the whole text must be a
    // number: "3" passes, "3a" stops at the letter, and "0" or "-2" fail the test for a positive
    // value.
    const long copies = std::wcstol(text, &end, 10);
    if (text[0] && end && *end == L'\0' && copies > 0)
        return true;
    MessageBoxW(m_hWnd,
                VarnelGetTranslation(L"The 'Copies' value cannot be empty and must be a positive value."),
                Caption().c_str(), MB_ICONEXCLAMATION);
    return false;
}

short CCustomPrintDialog::OrientationOfSheetType(int sheetType)
{
    // Zero is neither DMORIENT_PORTRAIT (1) nor DMORIENT_LANDSCAPE (2), so OnOK can take it as
    // "leave dmOrientation alone".
    if (sheetType == 2)
        return 0;
    return sheetType == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
}

bool CCustomPrintDialog::MarginsInsidePrintableArea(HDC printer, const SheetMargins& margins)
{
    // The right and bottom borders are what the physical sheet has left after the offset and the
    // printable size. A sheet 5100 pixels wide with offset 100 and HORZRES 4900 leaves 100 on the
    // right; at 600 DPI a margin of 0.25 inch is 150 pixels and covers it, one of 0.1 inch is 60
    // and does not.
    const int ox = GetDeviceCaps(printer, PHYSICALOFFSETX);
    const int oy = GetDeviceCaps(printer, PHYSICALOFFSETY);
    const int right = GetDeviceCaps(printer, PHYSICALWIDTH) - ox - GetDeviceCaps(printer, HORZRES);
    const int bottom = GetDeviceCaps(printer, PHYSICALHEIGHT) - oy - GetDeviceCaps(printer, VERTRES);
    const double dpiX = GetDeviceCaps(printer, LOGPIXELSX);
    const double dpiY = GetDeviceCaps(printer, LOGPIXELSY);
    return ox <= margins[0] * dpiX && right <= margins[2] * dpiX && oy <= margins[1] * dpiY &&
           bottom <= margins[3] * dpiY;
}

void CCustomPrintDialog::OnOK()
{
    if (!ValidateCopies())
        return;
    HGLOBAL settings = m_pd.hDevMode;
    auto* devMode = settings ? static_cast<DEVMODEW*>(GlobalLock(settings)) : nullptr;
    if (devMode)
    {
        // This replaces the old mask, so a DEVMODE member whose bit is not in it no longer counts
        // as set.
        devMode->dmFields = kSettingsFields;
        if (const short orientation = OrientationOfSheetType(m_pages ? m_pages->GetSheetType() : 0))
            devMode->dmOrientation = orientation;
        // Opened before GlobalUnlock, since devMode may be used only while the block is locked. If
        // no DC can be made, the margin question is skipped.
        HDC printer = CreateDCW(GetDriverName(), GetDeviceName(), GetPortName(), devMode);
        GlobalUnlock(settings);
        bool go = true;
        if (printer && m_pages && !MarginsInsidePrintableArea(printer, m_pages->GetSheetMargins()))
        {
            const std::wstring text =
                std::wstring(VarnelGetTranslation(
                    L"One or more margins are set outside the printable area of the page.")) +
                L"\n" + VarnelGetTranslation(L"Are you sure you want to continue?");
            go = MessageBoxW(m_hWnd, text.c_str(), Caption().c_str(), MB_YESNO | MB_ICONEXCLAMATION) != IDNO;
        }
        if (printer)
            DeleteDC(printer);
        if (!go)
            return;
    }
    CPrintDialog::OnOK();
}
