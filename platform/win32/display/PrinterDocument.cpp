// The document steps of printer DCs (Print.h), through the DC's canvas: code that draws on
// DCs links them without the printing library, which makes the printer DCs. Programs that do
// not print leave that library out, and so load neither CUPS nor what it brings.
#include "platform/win32/print/Print.h"

#include "platform/win32/gdi/detail/GdiObjects.h"

#include <memory>
#include <string>

namespace snap::gdi
{
// Weak: alone it pulls nothing from an archive. The printing library makes every user keep
// its definition (an --undefined link option).
[[gnu::weak]] HDC MakePrinterDc(const wchar_t* device, const void* devMode);

HDC PrinterDc(const wchar_t* device, const void* devMode)
{
    if (MakePrinterDc)
        return MakePrinterDc(device, devMode);
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
}
} // namespace snap::gdi

namespace
{
using snap::gdi::PrinterCanvas;

// The document of a printer DC, kept alive for the caller. The DC belongs to one thread, so
// its page and document steps run without the GDI lock: finishing pages of large pictures
// takes long, and other threads draw meanwhile.
std::shared_ptr<PrinterCanvas> DocumentOf(HDC hdc)
{
    std::lock_guard guard(snap::gdi::Lock());
    snap::gdi::DcObject* dc = snap::gdi::LiveDc(hdc);
    std::shared_ptr<PrinterCanvas> document = dc ? dc->printer : nullptr;
    if (!document)
        SetLastError(ERROR_INVALID_HANDLE);
    return document;
}

// A page step of the document of hdc; a step that fails ends the document without a job.
int PageStep(HDC hdc, int (PrinterCanvas::*step)())
{
    const std::shared_ptr<PrinterCanvas> document = DocumentOf(hdc);
    if (!document)
        return SP_ERROR;
    const int result = (document.get()->*step)();
    if (result <= 0)
        document->Abort();
    return result;
}
} // namespace

int StartDocW(HDC hdc, const DOCINFOW* info)
{
    const std::shared_ptr<PrinterCanvas> document = DocumentOf(hdc);
    if (!document)
        return SP_ERROR;
    const std::wstring title = info && info->lpszDocName ? info->lpszDocName : L"";
    const std::wstring output = info && info->lpszOutput ? info->lpszOutput : L"";
    return document->Start(title, output);
}

int StartPage(HDC hdc)
{
    return PageStep(hdc, &PrinterCanvas::BeginPage);
}

int EndPage(HDC hdc)
{
    return PageStep(hdc, &PrinterCanvas::FinishPage);
}

int EndDoc(HDC hdc)
{
    const std::shared_ptr<PrinterCanvas> document = DocumentOf(hdc);
    return document ? document->Finish() : SP_ERROR;
}

int AbortDoc(HDC hdc)
{
    const std::shared_ptr<PrinterCanvas> document = DocumentOf(hdc);
    if (!document)
        return SP_ERROR;
    document->Abort();
    return 1;
}
