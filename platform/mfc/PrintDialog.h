// CPrintDialog: the print dialog of the common-dialog library, over the dialog stand-in and
// the printers of Print.h (a library of its own, snap_platform_mfc_print).
//
// The dialog is the program's template named by m_pd.lpPrintTemplateName in m_pd.hInstance
// (PD_ENABLEPRINTTEMPLATE), with the standard print-dialog controls at their usual ids;
// without that flag, or when the resource is missing, DoModal returns -1. At start the
// printer list (1139) holds the CUPS destinations, the printer of m_pd.hDevNames or else
// the default one selected; status (1099), type (1098), where (1101) and comment (1100)
// show its state, make and model, location (else device URI) and description. Choosing
// another printer resets the settings to that printer's defaults. With no printer the
// status line says so and Print (IDOK) and Properties are disabled. Properties (1025) opens
// the printer's settings dialog (snap::ShowPrinterProperties).
//
// Flags, as passed: PD_HIDEPRINTTOFILE hides 1040, PD_DISABLEPRINTTOFILE disables it;
// PD_NOPAGENUMS disables the page range, PD_NOSELECTION the selection button; copies
// (1154) and collate (1041) start from the settings with PD_USEDEVMODECOPIESANDCOLLATE,
// else from nCopies and PD_COLLATE, and go back there on OK (a copies text that is not a
// number above 0 counts as 1). OK also sets PD_PAGENUMS / PD_SELECTION / PD_PRINTTOFILE from
// the buttons and, with PD_RETURNDC, puts a printer DC of the settings into m_pd.hDC (null
// when it cannot be made), which the caller deletes.
//
// m_pd.hDevMode (a DEVMODEW) and m_pd.hDevNames (a DEVNAMES block: driver L"CUPS", the
// destination, its device URI) are global blocks that the dialog keeps current while it
// runs; the dialog frees them when it is destroyed. GetDevMode locks the settings (GlobalLock);
// the caller unlocks them.
//
// Test seam, of the message boxes' shape: SetPrintDialogAnswer takes every print dialog once
// it is shown, from the dialog's own loop, with the dialog window; it drives the real controls
// (e.g. types the copies, sends BM_CLICK to IDOK). For tests that run the program as a
// process: with SNAPCREST_PRINT_DIALOG_ANSWERS naming a file, each dialog that no handler takes
// reads its lines up to "print" or "cancel": "printer <name>" selects that printer, "copies
// <text>" types the copies, "collate 0|1", "orientation portrait|landscape" sets the settings'
// orientation; "print" presses Print, "cancel" Cancel (the end of the file: Cancel).
// GUI thread only.
#pragma once

#include "platform/mfc/Dialog.h"
#include "platform/win32/print/Print.h"

#include <functional>
#include <vector>

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_ENABLEPRINTTEMPLATE = 0x00004000;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

// The print dialog's controls.
constexpr int kPrintPrinterList = 1139;
constexpr int kPrintProperties = 1025;
constexpr int kPrintStatus = 1099;
constexpr int kPrintType = 1098;
constexpr int kPrintWhere = 1101;
constexpr int kPrintComment = 1100;
constexpr int kPrintToFile = 1040;
constexpr int kPrintAll = 1056;
constexpr int kPrintPages = 1058;
constexpr int kPrintSelection = 1057;
constexpr int kPrintFrom = 1152;
constexpr int kPrintTo = 1153;
constexpr int kPrintCopies = 1154;
constexpr int kPrintCollate = 1041;

struct PRINTDLGW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;
    HGLOBAL hDevNames;
    HDC hDC;
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
    LPCWSTR lpPrintTemplateName;
};

class CPrintDialog : public CDialog
{
public:
    explicit CPrintDialog(BOOL printSetupOnly,
                          DWORD flags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                        PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                          CWnd* parent = nullptr);
    ~CPrintDialog() override;

    INT_PTR DoModal() override;
    // The settings, locked; null when there are none.
    LPDEVMODEW GetDevMode() const;
    CString GetDriverName() const;
    CString GetDeviceName() const;
    CString GetPortName() const;
    HDC GetPrinterDC() const { return m_pd.hDC; }
    int GetCopies() const;
    BOOL PrintCollate() const;

    PRINTDLGW m_pd{};

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCmdMsg(UINT id, int code) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

private:
    void SelectPrinter(int index);
    void SetSettings(const DEVMODEW& devMode, const snap::PrinterInfo& printer);
    void FreeBlocks();
    CString DevName(int which) const;
    void Answer();

    std::vector<snap::PrinterInfo> m_printers;
};

namespace snap
{
using PrintDialogAnswer = std::function<void(HWND dialog)>;
void SetPrintDialogAnswer(PrintDialogAnswer answer);
} // namespace snap
