/*
 * Turns laid-out cells into a PDF: ConvertImages makes the pages, takes the images from a short
 * queue of futures, draws them in cell order on its own thread and saves at the end.
 * PrepareCellImage does the decoding and shrinking off that thread, so it is const and leaves the
 * exporter alone. Text passes from SelectFont to DrawTextBox, which measures with GetTextWidth and
 * shortens with FitTextToWidth; all three work with the page's current font and size, so these
 * must be set first. Failures travel as exceptions to ConvertImages, which turns them into a
 * reason and the result 2, while RunGuarded catches what still escapes.
 */
#include "ui/window/ImagesToPDF.h"

#include "capture/ImageItem.h"
#include "capture/ReduceImage.h"
#include "capture/SnapcrestLocaleManager.h"

#include "pdf/fonts/PdfFont.h"
#include "pdf/writer/PdfLibException.h"

#include "platform/cximage/CxImage.h"
#include "platform/win32/display/MessageBox.h"
#include "platform/win32/gdi/GdiFont.h"
#include "platform/win32/headless/CaughtException.h"
#include "platform/win32/headless/TextConv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <future>
#include <system_error>

using namespace PDFExport;

namespace VarnelImageToPDF
{
namespace
{
// Captures decoded ahead of the one being encoded.
constexpr size_t kAhead = 2;
// Height of the caption band under an image, in layout pixels.
constexpr int kCaptionBand = 10;
constexpr BYTE kCaptionCharset = 204;

// The end of the UTF-8 sequence that starts at pos: a lead byte and its continuation bytes.
size_t NextCharEnd(const std::string& text, size_t pos)
{
    // The first byte is stepped over unseen, so each call moves on by at least one byte even in
    // malformed text, and the loop in FitTextToWidth comes to an end. For the bytes C3 A9 41, a
    // start at 0 gives 2 and a start at 2 gives 3. pos must be less than the size.
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        ++pos;
    return pos;
}

// A positive lfHeight in a LOGFONTW means the cell height, a negative one the character height;
// both users of SelectFont pass positive values. A face name longer than 31 characters is cut, to
// leave room for the terminator.
LOGFONTW MakeRequest(const std::wstring& face, int height)
{
    LOGFONTW request;
    std::memset(&request, 0, sizeof request);
    request.lfHeight = height;
    request.lfCharSet = kCaptionCharset;
    const size_t count = std::min(face.size(), size_t(LF_FACESIZE - 1));
    std::wmemcpy(request.lfFaceName, face.data(), count);
    request.lfFaceName[count] = L'\0';
    return request;
}

std::string ReplaceAll(std::string text, const std::string& token, const std::string& by)
{
    // An empty token is found at position 0 in any text, so the loop below would not end.
    if (token.empty())
        return text;
    // The search starts again from the front after each replacement, so by must not contain token.
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token))
        text.replace(at, token.size(), by);
    return text;
}
} // namespace

CImagesToPDF::CImagesToPDF(const std::wstring& outputPath, const LayoutPages* layout,
                           const std::string& producer)
    : m_outputPath(outputPath), m_producer(producer), m_layout(layout)
{
    try
    {
        // A constructor failure is not reported here: the exporter stays null and ConvertImages
        // fails with "no document", so the caller has one place to look for errors.
        m_exporter = std::make_unique<CPdfExport>(nullptr, 1);
    }
    catch (...)
    {
        m_exporter.reset();
    }
}

CImagesToPDF::~CImagesToPDF()
{
    // The worker uses this object's members, and destroying a std::thread that is still joinable
    // ends the process.
    JoinThread();
}

// The product is formed in 64 bits, so a large pixel value does not overflow before the division.
// At 96 dpi, 100 pixels give 75 points, and 101 give 75.75, cut to 75; negative values are cut
// towards zero. A dpi of 0 gives 0 instead of a division by zero.
double CImagesToPDF::PixelsToPoints(int value, int dpi)
{
    if (dpi == 0)
        return 0.0;
    return static_cast<double>(static_cast<int32_t>(static_cast<int64_t>(value) * 72 / dpi));
}

CPdfExportOptions CImagesToPDF::MakeExportOptions(int compression)
{
    CPdfExportOptions options;
    options.SetColorImageFlag(0);
    options.SetGrayImageFlag(0);
    options.SetMonochromeImageFlag(0);
    const int dpi = compression == 0 ? 600 : compression == 1 ? 150 : 300;
    // All three kinds get the same resolution; PrepareCellImage reads it back to work out how many
    // pixels an image may keep.
    options.SetColorImageResolution(dpi);
    options.SetGrayImageResolution(dpi);
    options.SetMonochromeImageResolution(dpi);
    options.SetColorImageQuality(75);
    options.SetGrayImageQuality(75);
    options.SetColorImageAutoFilter(1);
    options.SetGrayImageAutoFilter(1);
    options.SetConvertColorToGray(0);
    options.SetConvertToMonochrome(0);
    options.SetMonochromeImageFilter(MakeCCITTFaxFilter(-1.0, 0, 0).get());
    return options;
}

bool CImagesToPDF::StartThread()
{
    if (m_started)
        return false;
    try
    {
        // The worker writes m_threadResult without a lock; JoinThread reads it after the join,
        // which makes the value visible to the reader.
        m_thread = std::thread([this] { m_threadResult = RunGuarded(nullptr); });
    }
    catch (...)
    {
        return false;
    }
    // Set after the thread exists, so a start that failed can be tried again, while one that
    // succeeded blocks any second start, even after the worker has ended.
    m_started = true;
    return true;
}

int CImagesToPDF::JoinThread()
{
    // A second call finds nothing to join and returns the stored result again.
    if (m_thread.joinable())
        m_thread.join();
    return m_started ? m_threadResult : -1;
}

std::wstring CImagesToPDF::InternalErrorText(const std::wstring& module, uintptr_t address, uintptr_t base,
                                             unsigned reason)
{
    wchar_t text[1024];
    std::swprintf(
        text, 1024, L"Internal Error in Module %ls at %lx. \n\tBase Address is %lx. \n\tReason is %x.",
        module.c_str(), static_cast<unsigned long>(address), static_cast<unsigned long>(base), reason);
    return text;
}

// ConvertImages catches the failures of the conversion itself, so what arrives here was thrown by
// its handlers or by the sink's Finish. A reason already recorded is kept. The message box holds
// this thread until it is closed, and Finish reaches the sink after that.
int CImagesToPDF::RunGuarded(const CPdfExportOptions* options)
{
    try
    {
        return ConvertImages(options);
    }
    catch (...)
    {
        // Nothing may leave the worker; what is known is kept for the dialog.
        if (m_failure.empty())
            m_failure = "internal error";
    }
    // C++ exceptions carry no address or code; the module is not known either.
    MessageBoxW(nullptr, InternalErrorText(L"unknown", 0, 0, 0).c_str(), L"InternalError", MB_OK);
    if (m_progress)
        m_progress->Finish(2, 0);
    return 2;
}

std::string CImagesToPDF::DescribeCharsWithoutFont(const std::set<uint32_t>& chars)
{
    std::string list;
    for (uint32_t ch : chars)
    {
        // %04X pads to at least four digits, so 0x41 becomes U+0041 and 0x16A40 becomes U+16A40.
        // Even eight digits with the leading blank fit into 16 characters.
        char code[16];
        std::snprintf(code, sizeof code, "%sU+%04X", list.empty() ? "" : " ", ch);
        list += code;
    }
    return "no installed font has " + list + "; drawn as boxes";
}

// Null when the constructor could not make the exporter.
IPdfFontExport* CImagesToPDF::GetFontExport()
{
    return m_exporter.get();
}

// The exporter is used without a test, so ConvertImages checks it before the first page. Both
// boxes get the full sheet, so nothing of the page is cropped.
CPdfDocPageExp* CImagesToPDF::AddSizedPage(double width, double height)
{
    CPdfDocPageExp* page = m_exporter->AddPage(nullptr);
    if (!page)
        throw CPdfLibException("no page");
    page->SetMediaBox(0, 0, width, height);
    page->SetCropBox(0, 0, width, height);
    return page;
}

int CImagesToPDF::ConvertImages(const CPdfExportOptions* given)
{
    // Starts as a failure; a Save that returns 0 is the one way to success.
    int result = 2;
    try
    {
        if (!m_exporter || !m_layout)
            throw CPdfLibException("no document");
        const int dpiX = m_layout->GetDpiX(), dpiY = m_layout->GetDpiY();
        const SheetSize sheet = m_layout->GetSheet();
        // A sheet 816 pixels wide at 96 dpi gives a page 612 points wide.
        const double width = PixelsToPoints(sheet.GetWidth(), dpiX);
        const double height = PixelsToPoints(sheet.GetHeight(), dpiY);

        const CPdfExportOptions options = given ? *given : MakeExportOptions(m_layout->GetCompression());
        m_exporter->SetOptions(options);

        int pageNumber = 1;
        // The first page is made before any cell is looked at, so a layout without cells still
        // yields one page with its header and footer.
        CPdfDocPageExp* page = AddSizedPage(width, height);
        DrawHeaderFooter(m_exporter.get(), page, m_layout, pageNumber);

        const std::vector<LayoutCell>& cells = m_layout->GetCells();
        const int count = static_cast<int>(cells.size());
        if (m_progress && count > 0)
        {
            m_progress->SetInfoText(VarnelGetTranslation(L"Adding images..."), 0);
            // One step for each cell and one after the last: three cells give a range of 0 to 4.
            m_progress->SetRange(0, count + 1);
            m_progress->SetStepSize(1);
            m_progress->SetPosition(0);
        }
        // The next captures are decoded and resampled on threads of their own while this one
        // is encoded, so that the processors stay busy when a decode takes longer than an
        // encode: kAhead + 1 full images at a time at most.
        const auto prepare = [&](size_t i)
        {
            // The index is copied because prepare returns before the work is done; cells and
            // options are held by reference and must outlive the future.
            const auto work = [this, &cells, &options, i] { return PrepareCellImage(cells[i], options); };
            try
            {
                return std::async(std::launch::async, work);
            }
            catch (const std::system_error&)
            {
                // When the system has no thread to give, the work waits and runs inside get() on
                // this thread: slower, with the same image.
                return std::async(std::launch::deferred, work);
            }
        };
        // Declared after options, so it is destroyed first. The destructor of a future from a
        // running std::async waits for its task, so when a cell throws, the decodes still under
        // way finish before the options they read are gone.
        std::deque<std::future<CxImage>> ahead;
        size_t asked = 0;
        for (; asked < cells.size() && asked < kAhead; ++asked)
            ahead.push_back(prepare(asked));
        for (size_t i = 0; i < cells.size(); ++i)
        {
            const LayoutCell& cell = cells[i];
            // Futures are taken in the order they were asked for, so this image belongs to
            // cells[i]. An exception from PrepareCellImage is thrown again here and ends the
            // conversion.
            CxImage image = ahead.front().get();
            ahead.pop_front();
            // Refilled before drawing, so that two decodes can run beside it. With five cells, 0
            // and 1 are asked for at the start, 2 while cell 0 is handled, 3 with cell 1 and 4
            // with cell 2; after that the queue runs empty.
            if (asked < cells.size())
                ahead.push_back(prepare(asked++));
            if (m_progress)
                m_progress->Step();
            // A cell whose number is not above the current page is drawn on the current page, so
            // the cells must come in page order.
            if (cell.PageNumber > pageNumber)
            {
                // One page per cell at most: a gap in the page numbers makes no empty page.
                page = AddSizedPage(width, height);
                ++pageNumber;
                DrawHeaderFooter(m_exporter.get(), page, m_layout, pageNumber);
            }
            DrawCell(page, cell, image, height);
        }
        if (m_progress && count > 0)
            m_progress->Step();

        m_exporter->GetOptions()->SetProducer(snap::WideFromUtf8(m_producer));
        result = m_exporter->Save(m_outputPath.c_str(), m_progress) == 0 ? 0 : 2;
        if (result == 0)
            m_charsWithoutFont = m_exporter->GetCharsWithoutFont();
        else
            m_failure = m_exporter->GetFailureReason();
    }
    catch (const CPdfLibException& failure)
    {
        result = 2;
        m_failure = failure.what();
    }
    catch (const std::bad_alloc&)
    {
        // std::bad_alloc derives from std::exception, so this handler has to stand before the
        // general one.
        result = 2;
        m_failure = "not enough memory";
    }
    catch (const std::exception& failure)
    {
        result = 2;
        m_failure = failure.what();
    }
    catch (...)
    {
        // The sink must hear Finish whatever failed.
        result = 2;
        m_failure = "internal error";
    }
    // Outside the try block, so that success and failure both pass through here once; an exception
    // from the sink goes to RunGuarded.
    if (m_progress)
        m_progress->Finish(result, 0);
    return result;
}

// Several calls may run at the same time for different cells. Exceptions thrown here are kept in
// the future until ConvertImages asks for the image.
CxImage CImagesToPDF::PrepareCellImage(const LayoutCell& cell, const CPdfExportOptions& options) const
{
    if (!cell.Item)
        throw CPdfLibException("a cell without a capture");
    CxImage image;
    if (!cell.Item->CopyImage(image))
    {
        const std::string why = image.GetLastError();
        throw CPdfLibException("the capture cannot be read" + (why.empty() ? "" : ": " + why));
    }
    // Reduced before the kind is judged, because the kind and the size test must fit the image
    // that will be written.
    ReduceImageToPreset(image, m_layout->GetReducePreset());

    uint32_t resX = 0, resY = 0;
    switch (GetImageKind(&options, image))
    {
    case 1:
        resX = resY = static_cast<uint32_t>(options.GetColorImageResolution());
        break;
    case 2:
        resX = resY = static_cast<uint32_t>(options.GetGrayImageResolution());
        break;
    case 3:
        resX = resY = static_cast<uint32_t>(options.GetMonochromeImageResolution());
        break;
    default:
        // Kind 0, a test that failed, takes the default resolution, which may differ between the
        // axes.
        resX = static_cast<uint32_t>(options.GetDefaultResolution()[0]);
        resY = static_cast<uint32_t>(options.GetDefaultResolution()[1]);
        break;
    }
    const RECT& r = cell.Rect;
    // The absolute value accepts a rectangle whose edges are swapped.
    const int w = std::abs(static_cast<int>(r.right - r.left));
    const int h = std::abs(static_cast<int>(r.bottom - r.top));
    // A cell 300 units wide at resolution 300 may keep 300 * 300 / 72 = 1250 pixels, so a capture
    // 1920 pixels wide is resampled and one 800 pixels wide is left alone if its height fits too.
    const uint32_t targetW = static_cast<uint32_t>(w) * resX / 72;
    const uint32_t targetH = static_cast<uint32_t>(h) * resY / 72;
    // One side above its target is enough, and both sides then take the target size. A target of 0
    // pixels leaves the image as it is.
    if (targetW > 0 && targetH > 0 && (targetW < image.GetWidth() || targetH < image.GetHeight()))
        if (!image.Resample(static_cast<long>(targetW), static_cast<long>(targetH), CXIMAGE_RESAMPLE_NEAREST))
            throw CPdfLibException("the capture cannot be resampled");
    return image;
}

void CImagesToPDF::DrawCell(CPdfDocPageExp* page, const LayoutCell& cell, CxImage& image, double pageHeight)
{
    const int dpiX = m_layout->GetDpiX(), dpiY = m_layout->GetDpiY();
    const RECT& r = cell.Rect;
    const int w = std::abs(static_cast<int>(r.right - r.left));
    const int h = std::abs(static_cast<int>(r.bottom - r.top));
    const double imageW = image.GetWidth(), imageH = image.GetHeight();
    CPdfImageExp* xobject = m_exporter->AddImage(&image, nullptr);
    // The size test also protects the divisions by imageW and imageH below.
    if (!xobject || imageW <= 0 || imageH <= 0)
    {
        const std::string& why = m_exporter->GetFailureReason();
        throw CPdfLibException("the capture cannot become a PDF image" + (why.empty() ? "" : ": " + why));
    }

    const double x = PixelsToPoints(r.left, dpiX);
    // Layout rows count down from the top, PDF coordinates up from the bottom, and y is the
    // image's lower edge. On a page 792 points high at 96 dpi, a cell with top 96 and height 192
    // gives 792 - 72 - 144 = 576.
    double y = pageHeight - PixelsToPoints(r.top, dpiY) - PixelsToPoints(h, dpiY);
    // Points per image pixel: 1000 pixels in a cell 500 wide at 96 dpi give 0.5 * 0.75 = 0.375, so
    // the image is 375 points wide.
    double sx = (w / imageW) * 72.0 / dpiX;
    double sy = (h / imageH) * 72.0 / dpiY;
    if (m_layout->IsDisplayCaptions() && h > 0)
    {
        // The width shrinks in proportion to the height, so the picture keeps its shape: a 200 x
        // 100 cell loses 20 and 10 and leaves 180 x 90. x stays at the cell's left edge, so the
        // freed strip is on the right. The test for h > 0 above guards this division.
        sx = ((w - std::trunc(static_cast<double>(w) / h * kCaptionBand)) / imageW) * 72.0 / dpiX;
        sy = ((h - kCaptionBand) / imageH) * 72.0 / dpiY;
        SelectFont(page, L"Arial", kCaptionBand, "captions");
        const double remembered = static_cast<int>(page->GetFontSize());
        const double size = 10.0;
        // DrawTextBox takes its line height and widths from the page's current size, so the size
        // is set before the call and put back after it.
        page->SetFontSize(&size);
        const RECT band{r.left, r.bottom - kCaptionBand, r.right, r.bottom};
        DrawTextBox(page, cell.Caption, band, 1, true);
        // The image stands on the band, whose height is 10 layout pixels, not 10 points.
        y += PixelsToPoints(kCaptionBand, dpiY);
        page->SetFontSize(&remembered);
    }
    if (!page->DrawImage(xobject, &x, &y, sx, sy, 0.0, 0.0, 0.0))
        throw CPdfLibException("the image cannot be drawn");
}

void CImagesToPDF::SelectFont(CPdfDocPageExp* page, const std::wstring& face, int height, const char* use)
{
    // Keyed by what was asked for, not by the font that was found, so repeated captions share one
    // resource. An empty name is stored as well, and the test below treats new and remembered
    // failures alike.
    const auto key = std::make_pair(face, height);
    auto found = m_fonts.find(key);
    if (found == m_fonts.end())
    {
        const LOGFONTW request = MakeRequest(face, height);
        found = m_fonts.emplace(key, GetFontInfo(request, 1).name).first;
    }
    // Text left out would still count as written: no font is a failed conversion.
    if (found->second.empty() || !page->SetFont(found->second.c_str()))
        throw CPdfLibException(std::string("no font can be made for the ") + use + " (\"" +
                               snap::Utf8FromWide(face) +
                               "\", which may not allow embedding or is not installed)");
}

void CImagesToPDF::DrawHeaderFooter(CPdfExport*, CPdfDocPageExp* page, const LayoutPages* layout,
                                    int pageNumber)
{
    const std::string number = std::to_string(pageNumber);
    // The blocks below hold references that may point into this object, so it has to live until
    // the loop is done.
    const HeaderFooterSettings settings = layout->GetHeaderFooter();
    struct Block
    {
        bool insert;
        const std::string& text;
        bool header;
        const LayoutFont& font;
        COLORREF colour;
        const RECT& box;
        int alignment;
    };
    const Block blocks[] = {
        {settings.IsHeaderInsert(), settings.GetHeaderText(), true, settings.GetHeaderFont(),
         settings.GetHeaderColour(), settings.GetHeaderRect(), settings.GetHeaderAlignment()},
        {settings.IsFooterInsert(), settings.GetFooterText(), false, settings.GetFooterFont(),
         settings.GetFooterColour(), settings.GetFooterRect(), settings.GetFooterAlignment()}};
    for (const Block& block : blocks)
    {
        if (block.text.empty() || !block.insert)
            continue;
        // The pixel height may carry a sign, which is dropped here. It serves to request the font;
        // the text is drawn at the point size set below.
        SelectFont(page, block.font.faceName, std::abs(settings.GetFontPixelHeight(block.header)),
                   block.header ? "header" : "footer");
        const double remembered = page->GetFontSize();
        const double size = block.font.pointSize;
        page->SetFontSize(&size);
        const std::string text = ReplaceAll(block.text, settings.GetPageNumberToken(), number);
        CPdfColor colour;
        colour.SetRGB(GetRValue(block.colour) / 256.0, GetGValue(block.colour) / 256.0,
                      GetBValue(block.colour) / 256.0);
        // The colour is set between save and restore, so it does not spill over to the captions
        // drawn later. The font size is put back by a call of its own.
        page->SaveGraphicsState();
        page->SetColor(colour);
        DrawTextBox(page, text, block.box, block.alignment);
        page->RestoreGraphicsState();
        page->SetFontSize(&remembered);
    }
}

bool CImagesToPDF::DrawTextBox(CPdfDocPageExp* page, const std::string& text, const RECT& box, int alignment,
                               bool keepInBox)
{
    std::string rest;
    rest.reserve(text.size());
    for (char c : text)
        if (c != '\t')
            rest += c;
    std::vector<std::string> lines;
    // Splitting at bytes is sound for UTF-8, where a line feed or tab byte never occurs inside a
    // longer character. Empty text gives one empty line, and a trailing line feed adds an empty
    // last line.
    for (size_t start = 0;;)
    {
        const size_t end = rest.find('\n', start);
        lines.push_back(rest.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }

    const double fs = page->GetFontSize();
    double mediaLeft = 0, mediaBottom = 0, mediaRight = 0, mediaTop = 0;
    page->GetMediaBox(&mediaLeft, &mediaBottom, &mediaRight, &mediaTop);
    const double pageH = mediaTop - mediaBottom;
    const double pageW = mediaRight - mediaLeft;
    const double gap = std::trunc(fs * 0.25);
    const int dpiX = m_layout->GetDpiX(), dpiY = m_layout->GetDpiY();
    const double left = PixelsToPoints(box.left, dpiX);
    const double right = PixelsToPoints(box.right, dpiX);
    // Distance from the page top to the first baseline. With size 10, box top 96 and 96 dpi, the
    // gap is 2 and 106 pixels give 79 points, so the line stands 81 points down; each further line
    // follows 12 points lower.
    double yOff = gap + PixelsToPoints(static_cast<int>(std::trunc(box.top + fs)), dpiY);
    double x = left;
    for (std::string& line : lines)
    {
        double w = GetTextWidth(line, page);
        if (keepInBox && w > right - left)
        {
            // The dots and the spacing before them fit as well.
            const double dots = GetTextWidth("...", page) + 1.0;
            line = FitTextToWidth(line, std::trunc(right - left) - dots, page) + "...";
            // Measured again, because the alignment below must use the width of the shortened
            // line.
            w = GetTextWidth(line, page);
        }
        if (alignment == 1)
            x = left + ((right - left) - w) * 0.5;
        else if (alignment == 2)
            x = right - w;
        else if (alignment != 0)
            x = left;
        // A line wider than its box would start left of it: 140 points centred in that box would
        // begin at 52. It starts at the left edge instead and runs out to the right.
        x = std::max(x, left);
        // Only a line that would leave the page on the right is cut to its box; one wider
        // than its box that still ends on the page keeps its length.
        if (x + w > pageW)
            line = FitTextToWidth(line, std::trunc(right - left), page) + "...";
        const std::u16string units = snap::Utf16FromWide(snap::WideFromUtf8(line));
        const double y = pageH - yOff;
        page->ShowText(&x, &y, units.c_str(), 0.0, 100, 0, 0.0, 0.0, 0, 0);
        yOff += gap + fs;
    }
    page->SetFontSize(&fs);
    return true;
}

double CImagesToPDF::GetTextWidth(const std::string& text, CPdfDocPageExp* page)
{
    std::u16string units = snap::Utf16FromWide(snap::WideFromUtf8(text));
    // The page drops trailing blanks, so they take no room at the end of a line.
    const size_t last = units.find_last_not_of(u' ');
    // Text made of blanks alone becomes empty and has width 0.
    units.resize(last == std::u16string::npos ? 0 : last + 1);
    if (units.empty())
        return 0.0;
    const double fs = page->GetFontSize();
    CPdfGraphicsState* state = page->GetGraphicsState();
    // Without a graphics state the scale counts as 1.
    const double scale = state ? state->m_ctm.a : 1.0;
    ITextFont* font = page->GetFont();
    // The line is measured as the page lays it out and draws it (linked fonts, shaped
    // glyphs, the blanks' own glyphs, no spacing between characters: readers take a point
    // between the letters of small text for word breaks), so that centred and right-aligned
    // lines of any script end where they should.
    double sum = 0.0;
    std::vector<PdfTextRun> runs;
    // Advances are in thousandths of the font size: 500 and 250 at size 12 and scale 1 give 0.75 *
    // 12 = 9 points. If the layout does not succeed, a CPdfFont is asked for the width of each
    // UTF-16 unit, which is used without the division by 1000. With no usable font the result is
    // 0.
    if (font && font->LayoutText(units, runs) == 1)
    {
        for (const PdfTextRun& run : runs)
            for (const PdfLaidOutGlyph& glyph : run.glyphs)
                sum += glyph.advance / 1000.0 * scale;
    }
    else if (auto* simple = dynamic_cast<CPdfFont*>(font))
        for (char16_t c : units)
        {
            double width = 0.0;
            simple->GetCharWidth(static_cast<uint32_t>(c), width);
            sum += width * scale;
        }
    return sum * fs;
}

std::string CImagesToPDF::FitTextToWidth(const std::string& text, double maximum, CPdfDocPageExp* page)
{
    std::string fitting;
    try
    {
        // The whole prefix is measured anew for each added character, since shaping can make a
        // line's width differ from the sum of its characters. The first prefix that is too wide
        // ends the search. If not even one character fits, or maximum is negative, the result is
        // empty.
        for (size_t end = 0; end < text.size();)
        {
            end = NextCharEnd(text, end);
            const std::string prefix = text.substr(0, end);
            if (GetTextWidth(prefix, page) > maximum)
                break;
            fitting = prefix;
        }
    }
    catch (const std::exception&)
    {
        // What fitted before the failure stays.
        snap::LogCaughtException(L"Caption width");
    }
    return fitting;
}

int CImagesToPDF::GetImageKind(const CPdfExportOptions* options, const CxImage& image)
{
    try
    {
        const int toMonochrome = options ? options->GetConvertToMonochrome() : 0;
        const int toGray = options ? options->GetConvertColorToGray() : 0;
        // The grey test comes first, so a grey image counts as one-bit only when conversion to
        // monochrome is asked for. With the options from MakeExportOptions both conversions are
        // off: grey gives 2, other one-bit images 3, the rest 1. For a colour image the monochrome
        // flag matters only together with the grey one.
        if (image.IsGrayScale())
            return toMonochrome ? 3 : 2;
        if (image.GetBpp() == 1)
            return 3;
        if (toGray == 0)
            return 1;
        return toMonochrome ? 3 : 2;
    }
    catch (...)
    {
        return 0;
    }
}
} // namespace VarnelImageToPDF
