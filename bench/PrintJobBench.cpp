// The print command from the print dialog's OK to the submitted job, for 20 captures of
// 3840x2160 in the collection, one a page: the settings locked, the printer DC, the pages
// built, the print progress dialog whose thread loads each capture from its file, draws it
// and hands the document to the spooler. Beside it, in the same run on the same files, a
// bare program that decodes them with the same image kit and paints them onto a cairo PDF
// surface of A4 pages. Needs a display and a CUPS server whose default printer is named by
// the first argument (bench/print-job.sh starts both). Prints the times and their ratio.
#include "bench/BareCairoPdf.h"
#include "bench/BenchStart.h"
#include "bench/ScreenshotLike.h"
#include "bench/Stats.h"

#include "ui/window/PageLayout.h"
#include "ui/window/PrintProgressDlg.h"

#include "capture/ImageCache.h"

#include "platform/mfc/PrintDialog.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/headless/Resource.h"
#include "platform/win32/print/Print.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

namespace
{
constexpr int kPages = 20;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The print dialog as the print command leaves it after OK on the server's default printer.
bool PressPrint(CPrintDialog& dialog)
{
    snap::SetPrintDialogAnswer([](HWND window) { SendMessageW(GetDlgItem(window, IDOK), BM_CLICK, 0, 0); });
    const INT_PTR result = dialog.DoModal();
    snap::SetPrintDialogAnswer(nullptr);
    if (dialog.m_pd.hDC)
        DeleteDC(dialog.m_pd.hDC);
    dialog.m_pd.hDC = nullptr;
    return result == IDOK;
}

double Ours(const std::wstring& printer, PageLayout& layout, const ImageItemList& items)
{
    CPrintDialog dialog(FALSE, PD_RETURNDC | PD_NOPAGENUMS | PD_NOSELECTION | PD_USEDEVMODECOPIESANDCOLLATE |
                                   PD_HIDEPRINTTOFILE | PD_ENABLEPRINTTEMPLATE);
    dialog.m_pd.lpPrintTemplateName = MAKEINTRESOURCEW(1539);
    dialog.m_pd.hInstance = AfxGetInstanceHandle();
    if (!PressPrint(dialog) || dialog.GetDeviceName() != CString(printer.c_str()))
        return -1;
    const auto start = Clock::now();
    const int result = PrintLaidOutCaptures(nullptr, dialog, layout, items);
    return result == wxID_OK ? Seconds(start) : -1;
}

double Bare(const std::vector<std::wstring>& files, const std::string& out)
{
    const auto start = Clock::now();
    const double pageW = 595.0, pageH = 842.0, margin = 36.0;
    BareCairoPdf pdf(out, pageW, pageH);
    for (const std::wstring& file : files)
    {
        CxImage image;
        if (!image.Load(file.c_str(), CXIMAGE_FORMAT_PNG))
            return -1;
        const double w = image.GetWidth(), h = image.GetHeight();
        pdf.AddPage(image, margin, margin, std::min((pageW - 2 * margin) / w, (pageH - 2 * margin) / h));
    }
    return pdf.Finish() ? Seconds(start) : -1;
}
} // namespace

int main(int argc, char** argv)
{
    std::wstring printer;
    int rounds = 0;
    if (!PrinterBenchArguments(argc, argv, printer, rounds))
        return 2;
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "snapcrest-print-job-bench";
    UsePrivateFolders(home);
    if (!StartWx(argv, "print-job-bench"))
        return 1;
    wxXmlResource::Get()->InitAllHandlers();
    int status = 0;
    {
        CImageCache collection;
        for (int i = 0; i < kPages; ++i)
        {
            CxImage capture = MakeScreenshotLike(3840, 2160);
            collection.AddImage(&capture, L".png");
        }
        const ImageItemList items = collection.GetItems();
        std::vector<std::wstring> files;
        for (CImageItem* item : items)
            files.push_back(item->GetSourceFilePath().GetString());
        PageLayout layout(nullptr);
        layout.SetImagesPerPage(1);
        layout.SetSheetType(0);
        layout.SetSheetMargins(SheetMargins{0.5, 0.5, 0.5, 0.5});
        HeaderFooterSettings none;
        none.SetHeaderInsert(false);
        none.SetFooterInsert(false);
        layout.SetHeaderFooter(none);
        const std::string bare = (home / "bare.pdf").string();
        std::vector<double> oursRuns, bareRuns;
        for (int r = 0; r < rounds && status == 0; ++r)
        {
            const double o = Ours(printer, layout, items);
            const double b = Bare(files, bare);
            if (o < 0 || b < 0)
            {
                std::fprintf(stderr, "print-job-bench: a run failed (printer %ls): %ls\n", printer.c_str(),
                             snap::GetLastPrintError().c_str());
                status = 1;
                break;
            }
            oursRuns.push_back(o);
            bareRuns.push_back(b);
        }
        if (status == 0)
        {
            std::printf("%d rounds, medians (fastest-slowest)\n", rounds);
            std::printf("OK to submitted job: %s s  bare decode and cairo: %s s  ratio: %.2f (goal at most "
                        "1.3)\n",
                        SpreadText(oursRuns, 3).c_str(), SpreadText(bareRuns, 3).c_str(),
                        Median(oursRuns) / Median(bareRuns));
        }
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(home);
    return status;
}
