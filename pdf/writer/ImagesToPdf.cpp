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
} // namespace

bool WriteImagesToPdf(const std::string& out, const std::vector<std::string>& images, std::string& error,
                      const ImagesToPdfEncryption* encryption)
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

    for (const std::string& file : images)
    {
        // One picture in memory at a time: the document keeps only its encoded stream.
        auto picture = std::make_unique<CxImage>();
        const std::wstring path = snap::WideFromUtf8(file);
        if (!picture->Load(path.c_str()))
        {
            // A folder opens and then reads as nothing, which the kit takes for damaged data.
            error = file + ": " + (PathIsDirectoryW(path.c_str()) ? "is a folder" : picture->GetLastError());
            return false;
        }
        const double width = picture->GetWidth(), height = picture->GetHeight();
        CPdfImageExp* image = doc.AddImage(picture.get());
        if (!image)
        {
            error = file + ": the picture cannot be written as a PDF image";
            return false;
        }
        CPdfDocPageExp* page = doc.AddPage();
        if (!page || !page->SetPaperSize(9) || !page->SetOrientation(width > height ? 2 : 1))
        {
            error = file + ": the page cannot be made";
            return false;
        }
        double left = 0, bottom = 0, right = 0, top = 0;
        page->GetMediaBox(&left, &bottom, &right, &top);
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
    if (doc.Save(path.c_str(), nullptr) != 0)
    {
        // A folder cannot be replaced by the file; that reads as a denied access.
        error = out + (PathIsDirectoryW(path.c_str())
                           ? ": is a folder"
                           : ": the file cannot be written: " + Reason(GetLastError()));
        return false;
    }
    return true;
}
