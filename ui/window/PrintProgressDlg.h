// wxPrintProgressDlg: the print command's progress dialog. It shares the layout and the
// posted control updates of wxProgressDialogBase (ProgressDlg.h); its button stays hidden,
// so only the print thread's end closes it.
//
// Its init-dialog handler (StartPrinting) hides the button, shows the translated
// "printing...", sets the gauge's range to 2 and starts the print thread (PrintThreadProc),
// which sets the gauge to 1, prints every page of the pages onto the printer DC
// (PrintPages), sets the gauge to 2, deletes the DC's handle and queues the print-done event
// (wxEVT_PRINT_DONE, id 0) as its last action on the dialog. The event's int is 0 when the
// document reached the spooler and its string the reason when it did not. Printed: the
// dialog ends with wxID_OK. Not printed: a box tells the user why, with the spooler's
// message, and the dialog ends with wxID_CANCEL.
//
// A dialog without a window (its layout did not load) starts no thread: ShowModal says so
// and returns wxID_CANCEL, and the DC is left to its owner. ShowModal returns only after the
// print thread has ended.
//
// Pages and printer are borrowed: the caller keeps both alive for as long as the dialog;
// while the thread runs it alone uses the printer. GUI thread, but PrintPages (any thread
// that owns the DC).
#pragma once

#include "ui/window/ProgressDlg.h"

#include "platform/win32/print/Print.h"

#include <wx/event.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

class CDC;
class CImageItem;
class CPrintDialog;
class LayoutPages;
class PageLayout;

wxDECLARE_EVENT(wxEVT_PRINT_DONE, wxCommandEvent);

class wxPrintProgressDlg : public wxProgressDialogBase
{
public:
    wxPrintProgressDlg(wxWindow* parent, const LayoutPages* pages, CDC* printer);
    ~wxPrintProgressDlg() override;

    int ShowModal() override;

    // One document of every page of pages on printer, each page drawn onto the whole sheet
    // (the target relative to the printable area), with the translated "untitled" as its
    // name. The results of the document steps are checked: on the first failure the
    // document is aborted (a page step) or ends as the spooler left it (EndDoc), nothing
    // more is drawn and false comes back with the reason (the spooler's message, else the
    // system's text of the last error; empty when neither says anything). True once EndDoc
    // has handed the document to the spooler. The DC is left as it is.
    static bool PrintPages(CDC& printer, const LayoutPages& pages, std::wstring& reason);
    // The thread's body: gauge, PrintPages, gauge, the DC's handle deleted, the event queued.
    static unsigned PrintThreadProc(wxPrintProgressDlg* dialog);

private:
    void StartPrinting(wxInitDialogEvent& event);
    void OnPrintDone(wxCommandEvent& event);
    void QueueDone(bool printed, const std::wstring& reason);

    const LayoutPages* m_pages;
    CDC* m_printer;
    std::thread m_thread;
};

// The printer settings as the print command locks them for a layout's sheet type: the
// fields mask 0x1030F and the orientation (0 portrait, 1 landscape, 2 as they were, others
// portrait).
void LockSettingsToLayout(DEVMODEW& settings, int sheetType);

// The print command from the print dialog's OK on: the dialog's printer settings locked
// with the fields mask 0x1030F and the layout's orientation (sheet type 0 portrait, 1
// landscape, 2 the settings' own, others portrait), a printer DC of the dialog's names and
// those settings, the layout's pages built for the printer's whole sheet (its physical size,
// turned back to portrait for a landscape DC) at the printer's resolution, and the print
// progress dialog over them. The dialog's result; wxID_CANCEL without settings (nothing
// shown) or when the DC cannot be made (a box says so). The DC is deleted on every path.
int PrintLaidOutCaptures(wxWindow* parent, CPrintDialog& dialog, PageLayout& layout,
                         const std::vector<CImageItem*>& images);
