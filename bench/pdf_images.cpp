// pdf_images [OPTION]... [--] OUT.pdf IMAGE...: the program's own images-to-PDF driver
// from the command line. The image files become captures of a private collection, laid out
// one per A4 page (landscape when the first image is wider than high) at 72 dpi, each
// fitted into its page (or its cell, --cells) and centred, and the driver writes them with its own export
// options. Exits 0 when OUT.pdf was written, 1 with the reason when an image or the file
// failed (OUT.pdf is then not written), 2 for a wrong command line: an argument starting
// with "-" before "--" is an option, never a path, and an unknown one is refused; more images
// than a collection holds (254) are refused with a line that says so.
// --help prints the usage and exits 0.
// Options (encryption, so that outside readers can check such files):
//   --encrypt rc4-40|rc4-128|aes-128   --user-password TEXT   --owner-password TEXT
//   --allow LIST   permissions granted, comma-separated from print, modify, copy,
//                  annotate (or none, the default)
// Header and footer text on every page ("[PAGE_NUMBER]" becomes the page number) in the
// system font FACE (default DejaVu Sans), 10 points, and a caption under every image, as
// the program draws them:
//   --header TEXT   --footer TEXT   --font FACE   --caption TEXT
//   --align left|centre|right   the header's and the footer's alignment (default left)
//   --cells N       N images a page in a grid of equal cells (default 1)
#include "bench/BenchStart.h"
#include "bench/CapturesOnPages.h"

#include "ui/window/ImagesToPDF.h"

#include "capture/CaptureToolOptions.h"
#include "capture/ImageCache.h"

#include "pdf/writer/PdfExportOptions.h"
#include "pdf/writer/PdfText.h"
#include "platform/cximage/CxImage.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/TextConv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>

namespace
{
const char kUsage[] = "usage: pdf_images [--encrypt rc4-40|rc4-128|aes-128] [--user-password TEXT]\n"
                      "                  [--owner-password TEXT] [--allow print,modify,copy,annotate|none]\n"
                      "                  [--header TEXT] [--footer TEXT] [--font FACE] [--caption TEXT]\n"
                      "                  [--align left|centre|right] [--cells N]\n"
                      "                  [--] OUT.pdf IMAGE...\n";

int Usage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

bool Password(const char* which, const char* text, std::string& bytes)
{
    wchar_t bad = 0;
    if (PDFExport::MakePdfPassword(snap::WideFromUtf8(text), bytes, &bad))
        return true;
    std::fprintf(stderr, "pdf_images: the %s password holds U+%04X, which PDF passwords cannot hold\n", which,
                 static_cast<unsigned>(bad));
    return false;
}

std::optional<int> Permissions(const std::string& list)
{
    bool grant[4] = {false, false, false, false};
    static const char* const kNames[4] = {"print", "modify", "copy", "annotate"};
    std::istringstream in(list);
    for (std::string name; std::getline(in, name, ',');)
    {
        bool known = name == "none";
        for (int i = 0; i < 4; ++i)
            if (name == kNames[i])
                known = grant[i] = true;
        if (!known)
            return std::nullopt;
    }
    PDFExport::CPdfExportOptions options;
    return options.SetPermissionFlags(grant[0], grant[1], grant[2], grant[3]);
}

struct Encryption
{
    int method = 4;
    int keyLength = 128;
};

constexpr int kDpi = 72;
constexpr int kMargin = 36;
constexpr int kTextSize = 10;

// Options whose only setting is the collection's limit, the number of images given: at a
// smaller limit the collection would push out the first captures while the pages still show
// them.
class LimitOptions : public CCaptureToolOptions
{
public:
    explicit LimitOptions(size_t limit) : CCaptureToolOptions(false)
    {
        const std::wstring xml = L"<ToolOptions><HidedSection><ImagesInFilmStrip Value=\"" +
                                 std::to_wstring(limit) + L"\"/></HidedSection></ToolOptions>";
        GetDocument()->loadXML(xml.c_str());
    }
};

// The images as captures of collection, or the reason why one cannot be read.
std::optional<std::string> AddCaptures(CImageCache& collection, const std::vector<std::string>& files,
                                       std::vector<CImageItem*>& items)
{
    for (const std::string& file : files)
    {
        CxImage picture;
        const std::wstring path = snap::WideFromUtf8(file);
        if (!picture.Load(path.c_str()))
            // A folder opens and then reads as nothing, which the kit takes for damaged data.
            return file + ": " + (PathIsDirectoryW(path.c_str()) ? "is a folder" : picture.GetLastError());
        CImageItem* item = collection.AddImage(&picture, L".png");
        if (!item)
            return file + ": the capture cannot be kept";
        items.push_back(item);
    }
    return std::nullopt;
}

struct PageText
{
    std::string header, footer, face = "DejaVu Sans", caption;
    int alignment = 0;
    int cells = 1;
};

// cells captures a page in a grid of equal cells, each fitted into its cell and centred.
void AddInCells(LayoutPages& pages, const std::vector<CImageItem*>& items, const RECT& printable, int cells,
                const std::string& caption)
{
    int columns = 1;
    while (columns * columns < cells)
        ++columns;
    const int rows = (cells + columns - 1) / columns;
    const int width = (printable.right - printable.left) / columns;
    const int height = (printable.bottom - printable.top) / rows;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const int at = static_cast<int>(i) % cells;
        const int left = printable.left + at % columns * width, top = printable.top + at / columns * height;
        const RECT cell{left, top, left + width, top + height};
        const RECT fitted = ScaleRectToFit(cell, RECT{0, 0, items[i]->GetWidth(), items[i]->GetHeight()}, 1);
        pages.AddCell(LayoutCell{static_cast<int>(i) / cells + 1, fitted, items[i], caption});
    }
    pages.SetPageCount(static_cast<int>((items.size() + cells - 1) / cells));
}

// The captures on A4 pages, fitted between the margins (and the header and footer bands).
LayoutPages LayOut(const std::vector<CImageItem*>& items, const PageText& t)
{
    const std::string& header = t.header;
    const std::string& footer = t.footer;
    const std::string& face = t.face;
    const std::string& caption = t.caption;
    const bool wide = !items.empty() && items.front()->GetWidth() > items.front()->GetHeight();
    const int width = wide ? 842 : 595, height = wide ? 595 : 842;
    LayoutPages pages;
    pages.SetSheet(SheetSize("A4", width, height));
    pages.SetDpi(kDpi, kDpi);
    pages.SetDisplayCaptions(!caption.empty());
    pages.SetCompression(0);
    HeaderFooterSettings text;
    text.SetPageNumberToken("[PAGE_NUMBER]");
    const std::wstring wideFace = snap::WideFromUtf8(face);
    text.SetHeaderInsert(!header.empty());
    text.SetHeaderText(header);
    text.SetHeaderRect(RECT{kMargin, kMargin / 2, width - kMargin, kMargin});
    text.SetHeaderAlignment(t.alignment);
    text.SetHeaderColour(0);
    text.SetHeaderFontFaceName(wideFace);
    text.SetHeaderFontSize(kTextSize);
    text.SetFooterInsert(!footer.empty());
    text.SetFooterText(footer);
    text.SetFooterRect(RECT{kMargin, height - kMargin, width - kMargin, height - kMargin / 2});
    text.SetFooterAlignment(t.alignment);
    text.SetFooterColour(0);
    text.SetFooterFontFaceName(wideFace);
    text.SetFooterFontSize(kTextSize);
    pages.SetHeaderFooter(text);
    const RECT printable = header.empty() && footer.empty() ? RECT{0, 0, width, height}
                                                            : RECT{0, kMargin, width, height - kMargin};
    if (t.cells == 1)
        AddOnePerPage(pages, items, printable, caption);
    else
        AddInCells(pages, items, printable, t.cells, caption);
    return pages;
}
} // namespace

int main(int argc, char** argv)
{
    std::optional<Encryption> encryption;
    std::string user, owner;
    int permissions = -3904;
    bool passwords = false;
    std::vector<std::string> paths;
    PageText text;
    bool options = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (options && option == "--help")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (options && option == "--")
        {
            options = false;
            continue;
        }
        if (!options || option.empty() || option[0] != '-')
        {
            paths.push_back(option);
            continue;
        }
        const bool takesValue = option == "--encrypt" || option == "--user-password" ||
                                option == "--owner-password" || option == "--allow" || option == "--header" ||
                                option == "--footer" || option == "--font" || option == "--caption" ||
                                option == "--align" || option == "--cells";
        if (!takesValue)
        {
            std::fprintf(stderr, "pdf_images: unknown option: %s\n", option.c_str());
            return Usage();
        }
        if (i + 1 >= argc)
            return Usage();
        const std::string value = argv[++i];
        if (option == "--header" || option == "--footer" || option == "--font" || option == "--caption")
            (option == "--header"   ? text.header
             : option == "--footer" ? text.footer
             : option == "--font"   ? text.face
                                    : text.caption) = value;
        else if (option == "--align")
        {
            if (value != "left" && value != "centre" && value != "right")
                return Usage();
            text.alignment = value == "left" ? 0 : value == "centre" ? 1 : 2;
        }
        else if (option == "--cells")
        {
            text.cells = std::atoi(value.c_str());
            if (text.cells < 1 || text.cells > 64)
                return Usage();
        }
        else if (option == "--encrypt")
        {
            encryption.emplace();
            if (value == "rc4-40")
                encryption->method = 1, encryption->keyLength = 40;
            else if (value == "rc4-128")
                encryption->method = 2, encryption->keyLength = 128;
            else if (value != "aes-128")
                return Usage();
        }
        else if (option == "--user-password" || option == "--owner-password")
        {
            passwords = true;
            const bool isUser = option == "--user-password";
            if (!Password(isUser ? "user" : "owner", value.c_str(), isUser ? user : owner))
                return 2;
        }
        else
        {
            const std::optional<int> p = Permissions(value);
            if (!p)
                return Usage();
            permissions = *p;
            passwords = true;
        }
    }
    if (paths.size() < 2 || (passwords && !encryption))
        return Usage();
    const size_t images = paths.size() - 1;
    if (images > size_t(CImageCache::kMaxItemsCap))
    {
        std::fprintf(stderr, "pdf_images: at most %d images make one PDF, %zu were given\n",
                     CImageCache::kMaxItemsCap, images);
        return 2;
    }
    PDFExport::CPdfExportOptions exportOptions = VarnelImageToPDF::CImagesToPDF::MakeExportOptions(0);
    if (encryption)
    {
        exportOptions.SetEncryption(1);
        exportOptions.SetEncryptionMethod(encryption->method);
        exportOptions.SetKeyLength(encryption->keyLength);
        exportOptions.SetUserPassword(user);
        exportOptions.SetOwnerPassword(owner);
        exportOptions.SetPermissions(permissions);
    }

    // The captures live in a collection of private folders, gone when the run ends.
    char folder[] = "/tmp/pdf_images.XXXXXX";
    if (!mkdtemp(folder))
    {
        std::fprintf(stderr, "pdf_images: no temporary folder\n");
        return 1;
    }
    UsePrivateFolders(folder);
    int status = 0;
    {
        LimitOptions limit(images);
        CImageCache collection(&limit);
        std::vector<CImageItem*> items;
        const std::vector<std::string> files(paths.begin() + 1, paths.end());
        if (const std::optional<std::string> unreadable = AddCaptures(collection, files, items))
        {
            std::fprintf(stderr, "pdf_images: %s\n", unreadable->c_str());
            status = 1;
        }
        else
        {
            const LayoutPages pages = LayOut(items, text);
            const std::wstring out = snap::WideFromUtf8(paths[0]);
            VarnelImageToPDF::CImagesToPDF driver(out, &pages, "Snapcrest pdf_images");
            if (driver.ConvertImages(&exportOptions) != 0)
            {
                // A folder cannot be replaced by the file; that reads as a denied access.
                const std::string why =
                    PathIsDirectoryW(out.c_str()) ? paths[0] + ": is a folder" : driver.GetFailureReason();
                std::fprintf(stderr, "pdf_images: %s\n", why.c_str());
                status = 1;
            }
            else if (!driver.GetCharsWithoutFont().empty())
                std::fprintf(
                    stderr, "pdf_images: %s\n",
                    VarnelImageToPDF::CImagesToPDF::DescribeCharsWithoutFont(driver.GetCharsWithoutFont())
                        .c_str());
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
