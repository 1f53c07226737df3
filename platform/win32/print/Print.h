// Printing in its Win32 shape (printing library): printer settings (DEVMODEW), printer DCs
// and their documents, over CUPS. Without that library CreateDCW makes no printer DC
// (ERROR_INVALID_PRINTER_NAME).
//
// Printers are the CUPS destinations of the server that libcups picks (CUPS_SERVER selects
// it, as for every CUPS client). A printer's name is its destination name; the driver name
// is L"CUPS" and the port its device URI (the DC ignores both).
//
// CreateDCW(driver, device, port, devMode) with a driver other than L"DISPLAY" makes a
// printer DC for destination device: 600 dots per inch both ways, the printable area of the
// settings' paper (dmFormName, a CUPS media name; empty: the printer's default) from the
// printer's media information, turned for DMORIENT_LANDSCAPE as GDI reports it (wider than
// high). HORZRES / VERTRES are the printable area, PHYSICALWIDTH / PHYSICALHEIGHT the
// paper, PHYSICALOFFSETX / PHYSICALOFFSETY the printable area's top-left on the paper; the
// DC's (0, 0) is that top-left. An unknown printer or paper fails (ERROR_INVALID_PRINTER_NAME,
// ERROR_INVALID_PARAMETER); so does a printer whose media cannot be asked.
//
// A document is a PDF file in the private temporary folder, drawn with cairo: one page per
// StartPage / EndPage, of the paper's size in the DC's orientation. Fills, StretchDIBits and
// text (the fonts of the raster DCs, at the same advances, so extents and print agree) are
// drawn; drawing outside a page fails. EndDoc finishes the file and submits it with `lp`
// (an argument vector: destination, copies and collate from the settings, media, title) and
// returns the job id, or SP_ERROR with the last error and the spooler's message
// (GetLastPrintError). The file is removed however the document ends; AbortDoc, or DeleteDC
// before EndDoc, submits nothing. DOCINFOW's lpszOutput, when given, receives the PDF
// instead of the spooler (print to file). StartDocW, StartPage and EndPage give a value
// above 0, or SP_ERROR when the document cannot go on (it is then aborted).
//
// Threads: a printer DC belongs to one thread at a time; its page and document steps
// (StartPage ... EndDoc) do not hold up other threads' drawing while pages are finished and
// the job is submitted. The catalogue calls are thread-safe.
#pragma once

#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;

constexpr int CCHDEVICENAME = 32;
constexpr int CCHFORMNAME = 32;

// Printer settings. Fields the program reads or writes; dmFields says which are set.
struct DEVMODEW
{
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSize;
    DWORD dmFields;
    short dmOrientation;
    short dmPaperSize;
    short dmPaperLength; // tenths of a millimetre
    short dmPaperWidth;
    short dmCopies;
    short dmDefaultSource;
    short dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
};
using LPDEVMODEW = DEVMODEW*;
using LPDEVMODE = DEVMODEW*;

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;

constexpr short DMORIENT_PORTRAIT = 1;
constexpr short DMORIENT_LANDSCAPE = 2;
constexpr short DMCOLLATE_FALSE = 0;
constexpr short DMCOLLATE_TRUE = 1;
constexpr short DMPAPER_LETTER = 1;
constexpr short DMPAPER_LEGAL = 5;
constexpr short DMPAPER_A3 = 8;
constexpr short DMPAPER_A4 = 9;
constexpr short DMPAPER_A5 = 11;
constexpr short DMPAPER_USER = 256;

// The names of a printer, one block (GlobalAlloc): offsets in characters from the block's
// start to the driver, device and port names.
struct DEVNAMES
{
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

struct DOCINFOW
{
    int cbSize;
    LPCWSTR lpszDocName;
    LPCWSTR lpszOutput;
    LPCWSTR lpszDatatype;
    DWORD fwType;
};

constexpr int SP_ERROR = -1;

int StartDocW(HDC hdc, const DOCINFOW* info);
int StartPage(HDC hdc);
int EndPage(HDC hdc);
int EndDoc(HDC hdc);
int AbortDoc(HDC hdc);

namespace snap
{
// A CUPS destination as the print dialog shows it. state: 3 idle, 4 printing, 5 stopped.
struct PrinterInfo
{
    std::wstring name;
    std::wstring deviceUri;
    std::wstring makeAndModel;
    std::wstring location;
    std::wstring info;
    int state = 3;
    bool accepting = true;
    bool isDefault = false;
};

// A paper the printer takes, sizes and margins in hundredths of a millimetre.
struct PrinterMedia
{
    std::wstring name; // the CUPS media name (what `lp -o media=` takes)
    std::wstring displayName;
    int width = 0;
    int length = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    int top = 0;
};

// The destinations, the default one marked; FALSE with ERROR_NOT_READY when the server
// cannot be asked (an empty list is no failure).
BOOL EnumeratePrinters(std::vector<PrinterInfo>& printers);
// The papers of a printer and the index of its default one (0 when it names none). FALSE
// with ERROR_INVALID_PRINTER_NAME for an unknown printer, ERROR_NOT_READY when its media
// cannot be asked.
BOOL GetPrinterMedia(const std::wstring& printer, std::vector<PrinterMedia>& media, size_t& defaultIndex);
// The settings of a printer's defaults: its default paper, portrait, one copy, collated.
BOOL GetDefaultDevMode(const std::wstring& printer, DEVMODEW& devMode);
// The DMPAPER number of a paper of that size (hundredths of a millimetre), DMPAPER_USER for
// other sizes.
short PaperNumberOfSize(int width, int length);
// The printer's own settings dialog (the print dialog's Properties): its papers and the
// orientation, devMode's paper and orientation fields changed on OK (TRUE); FALSE on Cancel or
// when the printer's papers cannot be asked. GUI thread only.
// Test seam: SetPrinterPropertiesHandler takes the dialog instead of showing it: it gets the
// papers, the index and orientation shown first, and answers OK (true) with its choice in them.
using PrinterPropertiesHandler =
    std::function<bool(const std::vector<PrinterMedia>& media, size_t& index, bool& landscape)>;
void SetPrinterPropertiesHandler(PrinterPropertiesHandler handler);
BOOL ShowPrinterProperties(HWND owner, const std::wstring& printer, DEVMODEW& devMode);
// The spooler's message of the last document that failed on this thread (empty when it
// gave none).
std::wstring GetLastPrintError();
} // namespace snap
