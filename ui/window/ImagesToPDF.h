// VarnelImageToPDF::CImagesToPDF: laid-out captures (LayoutPages) written into one PDF file.
// Every cell's image is reduced to the layout's preset, then resampled down (never up) to
// the pixels its cell needs at 600 dpi (Compression 0), 150 dpi (1) or 300 dpi (other), and
// drawn at its cell; every page gets the header and footer whose insert flags are set, and
// with captions on each cell gives its bottom 10 layout pixels to its caption. Texts are
// drawn in an embedded subset TrueType font (Type 0 over CIDFontType2 with ToUnicode).
//
// Units: LayoutPages is in device pixels at its DpiX / DpiY; PDF points are pixels x 72 /
// dpi in integers, truncated (PixelsToPoints). Texts (header, footer, captions, producer)
// are UTF-8, the ANSI code page here; widths are counted by whole characters.
//
// Results: ConvertImages and RunGuarded give 0 when the file was written and 2 when not
// (GetFailureReason then says why; a header, footer or caption without a font is such a
// failure, not text left out); a failure leaves no file and an older file at the path as it was (the writer
// replaces atomically and writes nothing before its Save). The progress sink, when set, hears the phases and
// Finish (result, 0) as the last call of a conversion.
//
// Ownership and threads: the layout and the sink are borrowed and must outlive the driver;
// the exporter is owned. StartThread runs RunGuarded on a thread of its own, which the
// driver joins in JoinThread and at the latest in its destructor; while it runs nothing
// else may touch the driver or the layout. One driver converts once.
#pragma once

#include "ui/window/LayoutPages.h"

#include "pdf/fonts/PdfFontCreator.h"
#include "pdf/writer/PdfExport.h"
#include "pdf/writer/Progress.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>

class CxImage;

namespace VarnelImageToPDF
{
class CImagesToPDF : public PDFExport::CPdfFontCreator
{
public:
    CImagesToPDF(const std::wstring& outputPath, const LayoutPages* layout, const std::string& producer);
    ~CImagesToPDF() override;
    CImagesToPDF(const CImagesToPDF&) = delete;
    CImagesToPDF& operator=(const CImagesToPDF&) = delete;

    void SetProgress(PDFExport::IProgress* progress) { m_progress = progress; }
    PDFExport::IProgress* GetProgress() const { return m_progress; }
    const std::wstring& GetOutputPath() const { return m_outputPath; }
    // After a failed conversion: why, in words (UTF-8). Empty otherwise.
    const std::string& GetFailureReason() const { return m_failure; }
    // After a written file: the characters of its texts that no installed font has (drawn
    // as their font's missing-glyph box), in code point order.
    const std::set<uint32_t>& GetCharsWithoutFont() const { return m_charsWithoutFont; }
    // "no installed font has U+16A40 U+16A41; drawn as boxes" for a non-empty set.
    static std::string DescribeCharsWithoutFont(const std::set<uint32_t>& chars);

    // Starts the worker (RunGuarded without options); false when no thread could be made
    // or one was started before.
    bool StartThread();
    // Waits for the worker when one was started; its result, or -1 without a worker.
    int JoinThread();

    // ConvertImages with every C++ exception that leaves it caught: the "InternalError"
    // box is shown and the sink told Finish (2, 0).
    int RunGuarded(const PDFExport::CPdfExportOptions* options);
    // Builds and saves the document; options null: the driver's own (MakeExportOptions).
    int ConvertImages(const PDFExport::CPdfExportOptions* options);

    void DrawHeaderFooter(PDFExport::CPdfExport* exporter, PDFExport::CPdfDocPageExp* page,
                          const LayoutPages* layout, int pageNumber);
    // The lines of text (tabs dropped, split at line feeds) in box (layout pixels), each
    // aligned by itself: 0 left (or where the line before began), 1 centred, 2 right.
    // keepInBox: a line wider than the box is cut to it with "..." (captions, whose
    // neighbours stand beside them).
    bool DrawTextBox(PDFExport::CPdfDocPageExp* page, const std::string& text, const RECT& box, int alignment,
                     bool keepInBox = false);
    // Points, in the page's current font and size, as the page lays the text out and draws
    // it; trailing blanks take no room.
    double GetTextWidth(const std::string& text, PDFExport::CPdfDocPageExp* page);
    // The longest prefix of whole characters not wider than maximum points.
    std::string FitTextToWidth(const std::string& text, double maximum, PDFExport::CPdfDocPageExp* page);
    // 1 colour, 2 grey, 3 one-bit, 0 when the test failed.
    static int GetImageKind(const PDFExport::CPdfExportOptions* options, const CxImage& image);

    PDFExport::IPdfFontExport* GetFontExport() override;
    void OnFontChosen(const LOGFONTW&, int) override {}
    int PreferEmbeddedFont(const LOGFONTW&) override { return 0; }

    // The fixed export options of a conversion for the layout's Compression value.
    static PDFExport::CPdfExportOptions MakeExportOptions(int compression);
    static double PixelsToPoints(int value, int dpi);
    // The text of the internal-error box for a module, address, base and reason.
    static std::wstring InternalErrorText(const std::wstring& module, uintptr_t address, uintptr_t base,
                                          unsigned reason);

private:
    // The embedded font of face at height pixels (character set 204) selected on the page;
    // one font resource per face and height in a document. Throws CPdfLibException naming
    // use ("header", "footer", "captions") when no font can be made.
    void SelectFont(PDFExport::CPdfDocPageExp* page, const std::wstring& face, int height, const char* use);
    PDFExport::CPdfDocPageExp* AddSizedPage(double width, double height);
    // The cell's capture reduced to the layout's preset and resampled to the resolution of
    // its kind; reads only the layout and options, so it runs on any thread.
    CxImage PrepareCellImage(const LayoutCell& cell, const PDFExport::CPdfExportOptions& options) const;
    void DrawCell(PDFExport::CPdfDocPageExp* page, const LayoutCell& cell, CxImage& image, double pageHeight);

    std::wstring m_outputPath;
    std::string m_producer;
    const LayoutPages* m_layout;
    PDFExport::IProgress* m_progress = nullptr;
    std::unique_ptr<PDFExport::CPdfExport> m_exporter;
    std::map<std::pair<std::wstring, int>, std::string> m_fonts;
    std::string m_failure;
    std::set<uint32_t> m_charsWithoutFont;
    std::thread m_thread;
    int m_threadResult = -1;
    bool m_started = false;
};
} // namespace VarnelImageToPDF
