/*
 * Carries laid-out captures from an accepted print dialog to the spooler. PrintLaidOutCaptures
 * prepares the printer DC and the pages, then runs a modal dialog whose init event starts a
 * thread. That thread draws while the GUI thread keeps handling messages, and its result comes
 * back as one queued event that ends the modal loop. The thread reaches the pages and the DC
 * through borrowed pointers, so both ShowModal and the destructor join it before the caller can
 * release them.
 */
#include "ui/window/PrintProgressDlg.h"

#include "ui/window/CustomPrintDialog.h"
#include "ui/window/DialogLayout.h"
#include "ui/window/DrawLayoutPages.h"
#include "ui/window/PageLayout.h"

#include "capture/SnapcrestLocaleManager.h"

#include "platform/mfc/DC.h"
#include "platform/mfc/PrintDialog.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/display/WxWindowHandle.h"
#include "platform/win32/headless/ErrorMessage.h"
#include "platform/win32/headless/GlobalMemory.h"

#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <utility>

wxDEFINE_EVENT(wxEVT_PRINT_DONE, wxCommandEvent);

namespace
{
// DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES |
// DM_DEFAULTSOURCE | DM_FORMNAME
constexpr DWORD kSettingsFields = 0x1030F;

std::wstring Caption()
{
    return std::wstring(snap::ProductDisplayName().wc_str()) + L" ";
}

// Why the last document step of this thread failed: the spooler's words, else the system's.
std::wstring FailureReason()
{
    // The error code is read first, because the calls below may overwrite it. For the same reason
    // callers must ask for the reason directly after the failing step, before any cleanup.
    const DWORD error = GetLastError();
    std::wstring reason = snap::GetLastPrintError();
    if (reason.empty() && error != 0)
    {
        wchar_t text[512] = {};
        if (FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                           text, 512, nullptr) > 0)
            reason = text;
    }
    // System texts usually end in a line break: "Access is denied.\r\n" becomes "Access is
    // denied.". A text of nothing but blanks and breaks becomes empty, and TellNotPrinted then
    // leaves the second line out.
    while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L' '))
        reason.pop_back();
    return reason;
}

void TellNotPrinted(HWND owner, const std::wstring& reason)
{
    std::wstring text = VarnelGetTranslation(L"The document could not be printed.");
    if (!reason.empty())
        text += L"\n" + reason;
    MessageBoxW(owner, text.c_str(), Caption().c_str(), MB_OK | MB_ICONERROR);
}
} // namespace

wxPrintProgressDlg::wxPrintProgressDlg(wxWindow* parent, const LayoutPages* pages, CDC* printer)
    : wxProgressDialogBase(parent), m_pages(pages), m_printer(printer)
{
    if (!IsLoaded())
        return;
    Bind(wxEVT_INIT_DIALOG, &wxPrintProgressDlg::StartPrinting, this);
    Bind(wxEVT_PRINT_DONE, &wxPrintProgressDlg::OnPrintDone, this);
}

wxPrintProgressDlg::~wxPrintProgressDlg()
{
    // Destroying a std::thread that is still joinable terminates the program. After ShowModal has
    // joined, this does nothing.
    if (m_thread.joinable())
        m_thread.join();
}

int wxPrintProgressDlg::ShowModal()
{
    if (!IsLoaded())
        return snap::ReportMissingLayout(GetParent(), LayoutFileName());
    const int result = wxDialog::ShowModal();
    // The thread's last act was to queue the event that ended the loop.
    if (m_thread.joinable())
        m_thread.join();
    return result;
}

void wxPrintProgressDlg::StartPrinting(wxInitDialogEvent& event)
{
    // Skipping lets the default init handler run too, which transfers data to the controls.
    event.Skip();
    if (wxWindow* button = FindWindow(XRCID("ID_CLOSE_BUTTON")))
        button->Hide();
    if (auto* info = dynamic_cast<wxStaticText*>(FindWindow(XRCID("ID_PROGRESS_INFO"))))
        info->SetLabel(wxString(VarnelGetTranslation(L"printing...")));
    if (auto* gauge = dynamic_cast<wxGauge*>(FindWindow(XRCID("ID_PROGRESS"))))
        gauge->SetRange(2);
    // Assigning to a joinable std::thread would terminate the program, so a repeated init event
    // starts no second thread.
    if (m_thread.joinable())
        return;
    try
    {
        m_thread = std::thread(PrintThreadProc, this);
    }
    catch (...)
    {
        // No thread prints: the DC stays with its owner, and the user hears why.
        QueueDone(false, L"");
    }
}

unsigned wxPrintProgressDlg::PrintThreadProc(wxPrintProgressDlg* dialog)
{
    dialog->PostPosition(1);
    std::wstring reason;
    bool printed = false;
    // Without a printer or pages nothing is drawn, and the event reports a failure with an empty
    // reason.
    if (dialog->m_printer && dialog->m_pages)
    {
        printed = PrintPages(*dialog->m_printer, *dialog->m_pages, reason);
        if (printed)
            dialog->PostPosition(2);
        // The handle goes whether or not printing succeeded, and before the event is queued, so
        // the DC is no longer in use when the GUI thread hears of the end.
        dialog->m_printer->DeleteDC();
    }
    dialog->QueueDone(printed, reason);
    return printed ? 1 : 0;
}

bool wxPrintProgressDlg::PrintPages(CDC& printer, const LayoutPages& pages, std::wstring& reason)
{
    reason.clear();
    const std::wstring name = VarnelGetTranslation(L"untitled");
    DOCINFOW info{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
    // Device point 0,0 is the corner of the printable area, not of the paper, hence the negative
    // origin. With offsets of 100 and a sheet of 4960 by 7016 pixels, the target runs from
    // -100,-100 to 4860,6916, which is still 4960 by 7016.
    const int ox = printer.GetDeviceCaps(PHYSICALOFFSETX);
    const int oy = printer.GetDeviceCaps(PHYSICALOFFSETY);
    // The whole sheet, in the coordinates of the printable area: the page covers the paper.
    const RECT target{-ox, -oy, printer.GetDeviceCaps(PHYSICALWIDTH) - ox,
                      printer.GetDeviceCaps(PHYSICALHEIGHT) - oy};
    if (printer.StartDoc(&info) <= 0)
    {
        reason = FailureReason();
        return false;
    }
    for (int page = 1; page <= pages.GetPageCount(); ++page)
    {
        if (printer.StartPage() <= 0)
        {
            // Taken before AbortDoc, which could replace the error of the step that failed.
            reason = FailureReason();
            printer.AbortDoc();
            return false;
        }
        DrawLayoutPages(printer.m_hDC, target, &pages, page, true);
        if (printer.EndPage() <= 0)
        {
            reason = FailureReason();
            printer.AbortDoc();
            return false;
        }
    }
    if (printer.EndDoc() <= 0)
    {
        reason = FailureReason();
        return false;
    }
    return true;
}

// Runs on the print thread, or on the GUI thread when no thread could be started. QueueEvent may
// be called from either and takes ownership of the heap event, so it is not deleted here.
void wxPrintProgressDlg::QueueDone(bool printed, const std::wstring& reason)
{
    auto* done = new wxCommandEvent(wxEVT_PRINT_DONE, 0);
    done->SetInt(printed ? 0 : 1);
    done->SetString(wxString(reason));
    // Behind the gauge updates posted before it; the thread touches nothing of the dialog after.
    GetEventHandler()->QueueEvent(done);
}

void wxPrintProgressDlg::OnPrintDone(wxCommandEvent& event)
{
    if (event.GetInt() == 0)
    {
        if (Validate() && TransferDataFromWindow())
            EndModal(wxID_OK);
        return;
    }
    // The box comes before EndModal, while the progress dialog is still open to own it.
    TellNotPrinted(snap::GetWindowHandle(this), event.GetString().ToStdWstring());
    EndModal(wxID_CANCEL);
}

void LockSettingsToLayout(DEVMODEW& settings, int sheetType)
{
    // The mask is assigned, not added, so a member whose flag lies outside it, such as dmDuplex,
    // no longer counts as set. An orientation of 0 means that the sheet type demands none, and
    // dmOrientation keeps its value.
    settings.dmFields = kSettingsFields;
    if (const short orientation = CCustomPrintDialog::OrientationOfSheetType(sheetType))
        settings.dmOrientation = orientation;
}

int PrintLaidOutCaptures(wxWindow* parent, CPrintDialog& dialog, PageLayout& layout,
                         const std::vector<CImageItem*>& images)
{
    HGLOBAL block = dialog.m_pd.hDevMode;
    // Covers both a dialog without a settings block and a lock that fails. The pointer is valid
    // only until GlobalUnlock, so the block stays locked until CreateDC has read the settings.
    auto* settings = block ? static_cast<DEVMODEW*>(GlobalLock(block)) : nullptr;
    if (!settings)
        return wxID_CANCEL;
    LockSettingsToLayout(*settings, layout.GetSheetType());
    // Read after the lock step, so it reflects the layout's orientation where the sheet type sets
    // one and the user's own where it does not.
    const bool landscape = settings->dmOrientation == DMORIENT_LANDSCAPE;
    CDC printer;
    const BOOL made =
        printer.CreateDC(dialog.GetDriverName(), dialog.GetDeviceName(), dialog.GetPortName(), settings);
    // Fetched before GlobalUnlock, which can itself change the last error.
    const std::wstring reason = made ? std::wstring() : FailureReason();
    GlobalUnlock(block);
    if (!made)
    {
        TellNotPrinted(parent ? snap::GetWindowHandle(parent) : nullptr, reason);
        return wxID_CANCEL;
    }
    // A landscape DC reports its size already turned: 7016 by 4960 is swapped to 4960 by 7016
    // before the layout sees it. Without the swap the sheet would be turned twice.
    int width = printer.GetDeviceCaps(PHYSICALWIDTH);
    int height = printer.GetDeviceCaps(PHYSICALHEIGHT);
    // The layout takes a portrait sheet and turns it itself.
    if (landscape)
        std::swap(width, height);
    // The sheet keeps its name, but its millimetre size is replaced by the printer's pixels, which
    // go with the printer's own DPI passed last.
    const LayoutPages pages = layout.BuildPages(
        images, SheetSize(layout.GetSheet().GetName(), width, height), layout.GetSheetMargins(),
        layout.GetSheetType(), layout.GetImageLayout(), layout.GetImagesPerPage(), layout.GetHeaderFooter(),
        printer.GetDeviceCaps(LOGPIXELSX), printer.GetDeviceCaps(LOGPIXELSY));
    // Declared after the pages and the printer, so it is destroyed first and its join comes before
    // either of them goes.
    wxPrintProgressDlg progress(parent, &pages, &printer);
    return progress.ShowModal();
}
