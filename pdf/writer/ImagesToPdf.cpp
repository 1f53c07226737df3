/*
 * Builds a PDF with one page per picture file, optionally encrypted and with a header and footer
 * line. WriteImagesToPdf settles the options and the text font first, then for each file loads the
 * picture, adds it to the document, makes a page, draws the text and fits the picture into the
 * room left. The output path is used only in the final save, so a picture that fails ends the run
 * before anything is saved there. Each failure returns false with a readable reason in error.
 */
#include "pdf/writer/ImagesToPdf.h"

#include "pdf/writer/PdfExport.h"
#include "pdf/writer/PdfFilterChain.h"
#include "platform/win32/Path.h"
#include "platform/win32/TextConv.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace PDFExport;

namespace
{
// Codes without a wording of their own still reach the user as a number, for example "error 32".
std::string Reason(DWORD code)
{
    switch (code)
    {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return "the folder does not exist";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_DISK_FULL:
        return "the disk is full";
    case ERROR_INVALID_PARAMETER:
        return "the encryption settings do not fit together";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "not enough memory";
    default:
        return "error " + std::to_string(code);
    }
}

constexpr double kTextMargin = 36.0;
constexpr const char* kPageNumberToken = "[PAGE_NUMBER]";

// Replaces every token in the line, so "Page [PAGE_NUMBER]" on page 3 becomes "Page 3". Searching
// again from the start ends because the digits put in can never form a new token.
std::string WithPageNumber(std::string line, int page)
{
    const std::string number = std::to_string(page);
    for (size_t at = line.find(kPageNumberToken); at != std::string::npos; at = line.find(kPageNumberToken))
        line.replace(at, std::strlen(kPageNumberToken), number);
    return line;
}

// One line of text at (x, y) in the page's current font; false when the font cannot show it.
bool DrawLine(CPdfDocPageExp& page, const std::string& line, double x, double y)
{
    const std::u16string units = snap::Utf16FromWide(snap::WideFromUtf8(line));
    CPdfColor black;
    black.SetRGB(0, 0, 0);
    if (!page.SaveGraphicsState() || !page.SetColor(black))
        return false;
    const int shown = page.ShowText(&x, &y, units.c_str(), 0, 100, 0, 0, 0, 0, 0);
    // The restore stands first in the condition so that it runs even when ShowText reports
    // failure; the black colour then does not outlast the line.
    return page.RestoreGraphicsState() && shown;
}
} // namespace

bool WriteImagesToPdf(const std::string& out, const std::vector<std::string>& images, std::string& error,
                      const ImagesToPdfEncryption* encryption, const ImagesToPdfText* text)
{
    CPdfExport doc;
    CPdfExportOptions options;
    options.SetColorImageAutoFilter(1);
    options.SetGrayImageAutoFilter(1);
    options.SetMonochromeImageFilter(MakeCCITTFaxFilter(-1, 0, 0).get());
    options.SetStreamFilter(MakeFlateDecodeFilter().get());
    options.SetProducer(L"Snapcrest pdf_images");
    if (encryption)
    {
        options.SetEncryption(1);
        // The method goes before the key length: it can change the length itself, and SetKeyLength
        // judges a length against the method already stored. With method 4, a length of 40 is
        // refused and ends in the error below.
        options.SetEncryptionMethod(encryption->method);
        if (!options.SetKeyLength(encryption->keyLength))
        {
            error = "the encryption method has no " + std::to_string(encryption->keyLength) + "-bit keys";
            return false;
        }
        options.SetUserPassword(encryption->userPassword);
        options.SetOwnerPassword(encryption->ownerPassword);
        options.SetPermissions(encryption->permissions);
    }
    doc.SetOptions(options);

    // Without any header or footer text no font is asked for and the pictures get the whole page.
    const bool lines = text && (!text->header.empty() || !text->footer.empty());
    std::string fontName;
    if (lines)
    {
        fontName = text->chooseFont ? text->chooseFont(doc) : std::string();
        if (fontName.empty())
        {
            error = "no font can be made for the header and footer text";
            return false;
        }
    }

    int pageNumber = 0;
    for (const std::string& file : images)
    {
        ++pageNumber;
        // One picture in memory at a time: the document keeps only its encoded stream.
        auto picture = std::make_unique<CxImage>();
        const std::wstring path = snap::WideFromUtf8(file);
        if (!picture->Load(path.c_str()))
        {
            // A folder opens and then reads as nothing, which the kit takes for damaged data.
            error = file + ": " + (PathIsDirectoryW(path.c_str()) ? "is a folder" : picture->GetLastError());
            return false;
        }
        // Pixel counts, kept as doubles so that the divisions for the scale below are not integer
        // ones.
        const double width = picture->GetWidth(), height = picture->GetHeight();
        CPdfImageExp* image = doc.AddImage(picture.get());
        if (!image)
        {
            error = file + ": the picture cannot be written as a PDF image";
            return false;
        }
        CPdfDocPageExp* page = doc.AddPage();
        // Only a picture wider than it is high gets orientation 2; a square one gets 1. This comes
        // before the media box is read, since the layout below relies on the final page size.
        if (!page || !page->SetPaperSize(9) || !page->SetOrientation(width > height ? 2 : 1))
        {
            error = file + ": the page cannot be made";
            return false;
        }
        double left = 0, bottom = 0, right = 0, top = 0;
        page->GetMediaBox(&left, &bottom, &right, &top);
        if (lines)
        {
            const double size = text->size;
            bool drawn = page->SetFont(fontName.c_str()) && page->SetFontSize(&size);
            // The text is placed from the untouched page edges, before they are moved in for the
            // picture. With top 800 and size 10 the header's y is 800 - 18 - 10 = 772, above the
            // picture area, which then ends at 764.
            if (drawn && !text->header.empty())
                drawn = DrawLine(*page, WithPageNumber(text->header, pageNumber), left + kTextMargin,
                                 top - kTextMargin * 0.5 - size);
            if (drawn && !text->footer.empty())
                drawn = DrawLine(*page, WithPageNumber(text->footer, pageNumber), left + kTextMargin,
                                 bottom + kTextMargin * 0.5);
            if (!drawn)
            {
                error = file + ": the header or footer text cannot be drawn in its font";
                return false;
            }
            // Both edges move in even when only one of the two lines is set, which keeps the
            // picture area centred on the page.
            top -= kTextMargin;
            bottom += kTextMargin;
        }
        // The smaller ratio keeps the proportions and lets the picture fit both ways; small
        // pictures are enlarged. In an area of 800 by 600, a picture of 1600 by 900 gets min(0.5,
        // 0.667) = 0.5 and is drawn 800 by 450, with x 0 and y 75 above the area's lower edge.
        const double scale = std::min((right - left) / width, (top - bottom) / height);
        const double x = left + (right - left - width * scale) / 2,
                     y = bottom + (top - bottom - height * scale) / 2;
        try
        {
            page->DrawImage(image, &x, &y, scale, scale, 0, 0, 0);
        }
        catch (...)
        {
            error = file + ": the page content cannot be written";
            return false;
        }
    }
    const std::wstring path = snap::WideFromUtf8(out);
    // Save answers 0 for success, the reverse of the other calls here.
    if (doc.Save(path.c_str(), nullptr) != 0)
    {
        // A folder cannot be replaced by the file; that reads as a denied access.
        error = out + (PathIsDirectoryW(path.c_str())
                           ? ": is a folder"
                           : ": the file cannot be written: " + Reason(GetLastError()));
        return false;
    }
    // Filled in only after a successful save; on any failure the caller's variable keeps its old
    // value.
    if (text && text->charsWithoutFont)
        *text->charsWithoutFont = doc.GetCharsWithoutFont();
    return true;
}
