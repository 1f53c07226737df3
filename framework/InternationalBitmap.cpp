/*
 * Provides the picture controls of dialogs, from finding the image file to handing a bitmap to the
 * static control. Measure loads the pictures and turns their pixel size into dialog units; Attach
 * then blends the chosen picture over the button colour and sends it to the item's window. So
 * Measure, or SetPicture for a single picture, has to come before Attach for anything to show. The
 * series class keeps numbered pictures in slots, and the classes derived from it add a mask and a
 * tracer on the item's window.
 */
#include "framework/InternationalBitmap.h"

#include "framework/DialogMeasure.h"
#include "framework/IndexedText.h"
#include "framework/InternationalDialog.h"
#include "platform/cximage/CxImageEx.h"
#include "platform/win32/display/DialogBox.h"
#include "platform/win32/display/SystemColors.h"
#include "platform/win32/display/SystemMetrics.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/win32/headless/FileHandle.h"
#include "platform/win32/headless/Handle.h"
#include "platform/win32/headless/Path.h"
#include "platform/win32/headless/Resource.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr DWORD kWsClipSiblings = 0x04000000;

// Opening the file checks that it exists and may be read, so an unreadable file in the data folder
// still lets the program folder be tried.
bool CanRead(const std::wstring& path)
{
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// Sizes are in units of 1/1024 of the scale: 50 pixels at scale 2048 give 25.
short Units(int pixels, int scale)
{
    return static_cast<short>(DialogMulDiv(pixels, 1024, scale));
}
} // namespace

// The data folder takes precedence over the program folder. True means a readable file was found
// and given to the decoder; whether it decoded is left to the IsValid check in BlendImageToBitmap.
// On false, image is left as it was.
bool LoadImageFile(const std::wstring& dataFolder, const std::wstring& programFolder, LPCWSTR fileName,
                   std::unique_ptr<CxImage>& image)
{
    const std::wstring name = fileName ? fileName : L"";
    std::wstring path;
    if (!dataFolder.empty() && CanRead(snap::JoinPath(dataFolder, name)))
        path = snap::JoinPath(dataFolder, name);
    else if (!programFolder.empty() && CanRead(snap::JoinPath(programFolder, name)))
        path = snap::JoinPath(programFolder, name);
    else
        return false;
    image = std::make_unique<CxImage>();
    const int type = GetImageTypeOfFile(*image, path.c_str());
    // A negative type means the format was not recognised, and CxImage is left to detect it.
    image->Load(path.c_str(), type < 0 ? CXIMAGE_FORMAT_UNKNOWN : static_cast<DWORD>(type));
    return true;
}

bool LoadResourceImage(HMODULE module, LPCWSTR name, std::unique_ptr<CxImage>& image)
{
    snap::ResourcePicture picture;
    if (!snap::LoadResourcePicture(module, name, RT_BITMAP, 0, picture) || picture.width <= 0 ||
        picture.height <= 0)
        return false;
    // Both factors are widened first, so the product is not computed in int.
    const size_t pixels = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
    std::vector<BYTE> rows(pixels * 3);
    // Reorders red, green, blue to the blue, green, red of a 24-bit image and drops alpha: 10, 20,
    // 30, 255 becomes 30, 20, 10.
    for (size_t i = 0; i < pixels; ++i)
    {
        rows[3 * i] = picture.rgba[4 * i + 2];
        rows[3 * i + 1] = picture.rgba[4 * i + 1];
        rows[3 * i + 2] = picture.rgba[4 * i];
    }
    auto made = std::make_unique<CxImage>();
    if (!made->CreateFromArray(rows.data(), static_cast<DWORD>(picture.width),
                               static_cast<DWORD>(picture.height), 24, picture.width * 3, 24))
        return false;
    // Handed over only after success, so a failure leaves the caller's image unchanged.
    image = std::move(made);
    return true;
}

// Writes the blended colours into image itself, so the caller's picture changes too. The bitmap
// handle is cleared at the start and stays null on failure; on success the caller owns it.
bool BlendImageToBitmap(HBITMAP* bitmap, CxImage& image, std::optional<COLORREF> background)
{
    if (!bitmap)
        return false;
    *bitmap = nullptr;
    const long width = static_cast<long>(image.GetWidth());
    const long height = static_cast<long>(image.GetHeight());
    if (image.GetBpp() == 24 && image.AlphaIsValid())
    {
        const COLORREF back = background.value_or(GetSysColor(COLOR_BTNFACE));
        const double backBlue = GetBValue(back), backGreen = GetGValue(back), backRed = GetRValue(back);
        for (long y = 0; y < height; ++y)
        {
            BYTE* row = image.GetBits(static_cast<DWORD>(y));
            for (long x = 0; x < width; ++x)
            {
                const double a = image.AlphaGet(x, y) / 255.0;
                // Without a given background, fully transparent pixels keep their own colour,
                // while partly transparent ones are still mixed with the button colour.
                if (a == 0 && !background)
                    continue;
                BYTE* pixel = row + 3 * x;
                // Same order as the bytes of a pixel, so index c means one colour in both arrays.
                const double backs[3] = {backBlue, backGreen, backRed};
                for (int c = 0; c < 3; ++c)
                {
                    // Alpha 51 gives a = 0.2; a background of 200 and a pixel of 100 then mix to
                    // 200 * 0.8 + 100 * 0.2 = 180.
                    const double v = backs[c] * (1 - a) + pixel[c] * a;
                    pixel[c] = static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
                }
            }
        }
    }
    if (!image.IsValid() || width <= 0 || height <= 0)
        return false;
    // The device-dependent bitmap: the picture's colours as 32-bit rows, top row first.
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    for (long y = 0; y < height; ++y)
        for (long x = 0; x < width; ++x)
        {
            // CxImage counts rows from the bottom: in a picture 3 high, output row 0 reads row 2.
            const RGBQUAD c = image.GetPixelColor(x, height - 1 - y, false);
            // Rows are packed without padding: at width 4, the pixel at x 2, y 1 starts at byte (4
            // + 2) * 4 = 24.
            BYTE* out = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = c.rgbBlue;
            out[1] = c.rgbGreen;
            out[2] = c.rgbRed;
            out[3] = 0;
        }
    *bitmap = CreateBitmap(static_cast<int>(width), static_cast<int>(height), 1, 32, pixels.data());
    return *bitmap != nullptr;
}

// One small dimension is enough for the smaller class: 1024 x 768 gives 2, but 1280 x 600 gives 1.
// 0 stands for larger screens and is also the key of the general path.
int ScreenSizeClass(int width, int height)
{
    if (width < 801 || height < 601)
        return 1;
    if (width < 1153 || height < 865)
        return 2;
    return 0;
}

// One picture.

CInternationalBitmap::CInternationalBitmap(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR path,
                                           const snap::DialogFolders& folders,
                                           const snap::Translator& translate)
    : CInternationalControl(widthPeer, heightPeer, 1024, translate), m_dataFolder(folders.dataFolder),
      m_programFolder(folders.programFolder)
{
    m_classAtom = kDialogClassStatic;
    // SS_BITMAP makes the static accept the bitmap that Show sends with STM_SETIMAGE.
    m_style |= kWsClipSiblings | SS_CENTERIMAGE | SS_BITMAP;
    SetName(name ? name : L"-1");
    AddPath(path);
}

CInternationalBitmap::~CInternationalBitmap()
{
    if (m_bitmap)
        DeleteObject(m_bitmap);
}

bool CInternationalBitmap::LoadPicture(LPCWSTR fileName, std::unique_ptr<CxImage>& image) const
{
    return LoadImageFile(m_dataFolder, m_programFolder, fileName, image);
}

// Sets the general path, stored under 0, and discards a path set earlier. Refused once two paths
// are present or a picture has been loaded. An empty path just clears the map and still returns
// true.
bool CInternationalBitmap::AddPath(LPCWSTR path)
{
    if (m_paths.size() >= 2 || m_image || m_bitmap || m_loaded)
        return false;
    m_paths.clear();
    if (path && *path)
        m_paths[0] = path;
    return true;
}

bool CInternationalBitmap::AddScreenPath(int sizeClass, LPCWSTR path)
{
    // emplace does not overwrite, so the first path given for a size class stays.
    m_paths.emplace(sizeClass, path ? path : L"");
    return true;
}

// The screen is looked at only when there is more than one path. A class without a path of its own
// falls back to the general one, and sizeClass reports the class actually used.
std::wstring CInternationalBitmap::ChoosePath(int* sizeClass)
{
    int chosen = 0;
    if (m_paths.size() > 1)
    {
        IDialogMeasurer& measurer = GetDialogMeasurer();
        chosen =
            ScreenSizeClass(measurer.GetSystemMetrics(SM_CXSCREEN), measurer.GetSystemMetrics(SM_CYSCREEN));
    }
    auto it = m_paths.find(chosen);
    if (it == m_paths.end())
    {
        chosen = 0;
        it = m_paths.find(0);
    }
    if (sizeClass)
        *sizeClass = chosen;
    return it == m_paths.end() ? std::wstring() : it->second;
}

void CInternationalBitmap::SetPicture(std::unique_ptr<CxImage> image)
{
    if (!image)
        return;
    m_image = std::move(image);
    // Keeps Measure from loading a file over the picture given here.
    m_loaded = true;
}

void CInternationalBitmap::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    // The base runs first because the size it works out is replaced by that of the picture below.
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    if (!m_loaded)
        LoadPicture(ChoosePath().c_str(), m_image);
    if (m_image)
    {
        m_cx = Units(static_cast<int>(m_image->GetWidth()), scaleX);
        m_cy = Units(static_cast<int>(m_image->GetHeight()), scaleY);
        m_scaleX = scaleX;
        m_scaleY = scaleY;
        // Set only with a picture in hand, so after a failed load the control has size 0 and the
        // next Measure tries again.
        m_loaded = true;
    }
    else
    {
        m_cx = 0;
        m_cy = 0;
    }
}

void CInternationalBitmap::Show(CInternationalDialog* dialog, CxImage& image)
{
    const HWND item = GetItemWindow(dialog);
    if (m_bitmap)
    {
        DeleteObject(m_bitmap);
        m_bitmap = nullptr;
    }
    // Without an item window the bitmap is still made and stays in m_bitmap until it is replaced
    // or the control is destroyed.
    if (!BlendImageToBitmap(&m_bitmap, image, GetSysColor(COLOR_BTNFACE)) || !item)
        return;
    const auto previous = reinterpret_cast<HBITMAP>(
        SendMessageW(item, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(m_bitmap)));
    if (previous && previous != m_bitmap)
        DeleteObject(previous);
}

void CInternationalBitmap::Attach(CInternationalDialog* dialog)
{
    CInternationalControl::Attach(dialog);
    // A control that was never measured and got no picture has nothing to show here.
    if (dialog && m_loaded && m_image)
        Show(dialog, *m_image);
}

// A numbered series.

CInternationalPreviewBitmap::CInternationalPreviewBitmap(int widthPeer, int heightPeer, LPCWSTR name,
                                                         LPCWSTR path, const snap::DialogFolders& folders,
                                                         const snap::Translator& translate)
    : CInternationalBitmap(widthPeer, heightPeer, name, path, folders, translate)
{
}

std::wstring CInternationalPreviewBitmap::PictureName(int n)
{
    // The pattern is translated before the number goes in, so one translation serves the whole
    // series: "pic{1}.png" with 3 gives "pic3.png".
    CString name = m_translate(ChoosePath().c_str());
    ReplaceIndexedNumber(name, 1, n);
    return name.str();
}

// Null for a number out of range and for a slot not loaded. The control keeps ownership of the
// picture.
const CxImage* CInternationalPreviewBitmap::GetPicture(int n) const
{
    return n >= 0 && n < kMaxPictures ? m_pictures[static_cast<size_t>(n)].get() : nullptr;
}

void CInternationalPreviewBitmap::Measure(int scaleX, int scaleY, bool applyMinimum)
{
    // Calls the common base directly, past CInternationalBitmap::Measure, which would try to load
    // the unnumbered pattern as a file.
    CInternationalControl::Measure(scaleX, scaleY, applyMinimum);
    m_cx = 20;
    m_cy = 20;
    // The control becomes as large as the widest and the tallest picture need, and at least 20 by
    // 20, so its size need not change from picture to picture.
    for (int n = 0; n < kMaxPictures; ++n)
    {
        const size_t slot = static_cast<size_t>(n);
        if (!m_pictureLoaded[slot])
        {
            // The first number without a file ends the series, so files have to be numbered from 0
            // without gaps.
            if (!LoadPicture(PictureName(n).c_str(), m_pictures[slot]))
                break;
            m_pictureLoaded[slot] = true;
        }
        const CxImage& picture = *m_pictures[slot];
        m_cx = std::max<short>(m_cx, Units(static_cast<int>(picture.GetWidth()), scaleX));
        m_cy = std::max<short>(m_cy, Units(static_cast<int>(picture.GetHeight()), scaleY));
        m_scaleX = scaleX;
        m_scaleY = scaleY;
    }
}

void CInternationalPreviewBitmap::Attach(CInternationalDialog* dialog)
{
    CInternationalControl::Attach(dialog);
    // Kept beyond this call, unlike in the single picture, which uses the dialog only while
    // attaching.
    m_dialog = dialog;
    // Indexes the slots directly, so m_current has to lie between 0 and kMaxPictures - 1.
    const size_t slot = static_cast<size_t>(m_current);
    if (dialog && m_pictureLoaded[slot] && m_pictures[slot])
        Show(dialog, *m_pictures[slot]);
}

// Series with a mask.

CInternationalCompositBitmap::CInternationalCompositBitmap(int widthPeer, int heightPeer, LPCWSTR name,
                                                           LPCWSTR path, LPCWSTR mask,
                                                           const snap::DialogFolders& folders,
                                                           const snap::Translator& translate)
    : CInternationalPreviewBitmap(widthPeer, heightPeer, name, path, folders, translate),
      m_maskName(mask ? mask : L"")
{
    // Mask and first picture are loaded on construction, before any Measure. A file that is not
    // found leaves its pointer null.
    LoadPicture(m_maskName.c_str(), m_mask);
    CString first(path ? path : L"");
    // The first picture is number 0, filled into the path as given, without the translation that
    // PictureName applies.
    ReplaceIndexedNumber(first, 1, 0);
    LoadPicture(first.GetString(), m_first);
}

CInternationalCompositBitmapExt::CInternationalCompositBitmapExt(int widthPeer, int heightPeer, LPCWSTR name,
                                                                 LPCWSTR path, LPCWSTR mask,
                                                                 const snap::DialogFolders& folders,
                                                                 const snap::Translator& translate)
    : CInternationalCompositBitmap(widthPeer, heightPeer, name, path, mask, folders, translate),
      m_tracer(translate)
{
}

void CInternationalCompositBitmapExt::Attach(CInternationalDialog* dialog)
{
    CInternationalPreviewBitmap::Attach(dialog);
    // The tracer can be attached to one window at a time, so a repeated Attach leaves an existing
    // subclassing alone.
    if (const HWND item = GetItemWindow(dialog); item && !m_tracer.m_hWnd)
        m_tracer.SubclassWindow(item);
}
