/*
 * Turns a name into a path, the path into a CxImage and the image into pixels on a device context.
 * UiFilePath picks the folder, LoadUiImage reads from it, and DrawImage converts with ToBitmap on
 * each call, so no bitmap is kept between draws. A failed read leaves an empty image, which the
 * drawing side tests for with IsValid.
 */
#include "ui/controls/UiPictures.h"

#include "capture/CxImageEx.h"

#include "platform/win32/headless/KnownFolders.h"
#include "platform/win32/headless/Path.h"

#include <wx/dc.h>
#include <wx/filename.h>
#include <wx/image.h>

namespace snap
{
std::wstring UiProgramFolder()
{
    const std::wstring folder = GetProgramFolder();
    return folder.empty() ? folder : PathWithTrailingSlash(folder);
}

std::wstring UiFilePath(const std::wstring& name)
{
    const std::wstring path = UiProgramFolder() + L"wxWidgets/" + name;
#ifdef SNAP_BUILD_UI_DIR
    // If the generated folder lacks the file too, the program-folder path is returned, so a result
    // does not prove that the file exists.
    if (!wxFileName::FileExists(wxString(path)))
    {
        const std::wstring built = PathWithTrailingSlash(PathFromNative(SNAP_BUILD_UI_DIR)) + name;
        if (wxFileName::FileExists(wxString(built)))
            return built;
    }
#endif
    return path;
}

bool LoadUiImage(CxImage& image, const std::wstring& name, bool bmpOnly)
{
    // Emptied first, so that a failed read cannot leave the former picture.
    image.Destroy();
    const std::wstring path = UiFilePath(name);
    const int type = bmpOnly ? int(CXIMAGE_FORMAT_BMP) : GetImageTypeOfFile(path.c_str());
    if (type < 0 || !image.Load(path.c_str(), static_cast<DWORD>(type)))
    {
        image.Destroy();
        return false;
    }
    return image.IsValid();
}

wxBitmap ToBitmap(const CxImage& image)
{
    if (!image.IsValid())
        return wxBitmap();
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    // Created without clearing, as the loop below writes each pixel.
    wxImage out(width, height, false);
    unsigned char* rgb = out.GetData();
    const bool alpha = image.AlphaIsValid();
    if (alpha)
        out.InitAlpha();
    unsigned char* a = alpha ? out.GetAlpha() : nullptr;
    // The image library's rows run bottom-up.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // With a height of 3, y = 0, 1, 2 read rows 2, 1, 0.
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - y, alpha);
            *rgb++ = c.rgbRed;
            *rgb++ = c.rgbGreen;
            *rgb++ = c.rgbBlue;
            if (a)
                *a++ = c.rgbReserved;
        }
    return wxBitmap(out);
}

void DrawImage(wxDC& dc, const CxImage& image, int x, int y, int width, int height)
{
    if (!image.IsValid() || width <= 0 || height <= 0)
        return;
    wxBitmap bitmap = ToBitmap(image);
    if (bitmap.GetWidth() != width || bitmap.GetHeight() != height)
        bitmap = wxBitmap(bitmap.ConvertToImage().Scale(width, height, wxIMAGE_QUALITY_NORMAL));
    dc.DrawBitmap(bitmap, x, y, true);
}
} // namespace snap
