// The picture controls of the dialogs built from descriptions: "ui:bitmap" (one picture,
// with variants for small screens), "ui:previewbitmap" (a numbered series, "{1}" in the
// file name standing for 0, 1, 2, ...; picture 0 shows), "ui:compositbitmap" (a series and
// a mask picture, kept for the owning dialog) and "ui:compositbitmapext" (the same, its
// window taken over by a CMouseTracer with its two hover regions).
//
// Each is an SS_BITMAP static as large as its picture in dialog units (a series: its
// largest picture, at least 20 x 20), with no margins. Picture files are looked up in the
// data folder, then in the program folder that the maker gives (the dialog's folders,
// DialogFolders.h; the program folder alone by default), and read through the raster kit (the
// format from the content). A picture with an alpha channel is blended over the dialog's
// face colour (GetSysColor(COLOR_BTNFACE)) when it is shown. Missing or undecodable files
// leave the control without a picture (0 x 0; a series keeps what it has).
//
// The screen size picks the variant: class 1 below 801 x 601 pixels ("path800x600"), class
// 2 below 1153 x 865 ("path1152x864"), else 0 ("path"); it is read (through the dialog
// measurer's GetSystemMetrics) only when more than one path is stored. A series translates
// its chosen path again, and the hover texts of "ui:compositbitmapext" are text items, both
// with the translator the maker gives (the dialog's). The controls own their pictures and
// bitmaps. User-interface thread only.
#pragma once

#include "framework/DialogFolders.h"
#include "framework/InternationalControl.h"
#include "framework/MouseTracer.h"
#include "platform/cximage/CxImage.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The file looked up in dataFolder, then programFolder (each joined with the name): false
// when neither can be opened for reading, and then no picture is made. Otherwise image is a
// new picture of the file's content (without pixels when it cannot be decoded) and true.
bool LoadImageFile(const std::wstring& dataFolder, const std::wstring& programFolder, LPCWSTR fileName,
                   std::unique_ptr<CxImage>& image);

// The picture of a BITMAP resource of module (opaque, as bitmap resources are), 24 bits per
// pixel: false, and no picture made, when the module has none of that name.
bool LoadResourceImage(HMODULE module, LPCWSTR name, std::unique_ptr<CxImage>& image);

// Blends a 24-bit picture with alpha over background (the face colour when none is given;
// a pixel of alpha 0 stays as it is then), changing the picture's pixels, and makes a
// 32-bit bitmap of it in *bitmap (the caller owns it). True when *bitmap holds one.
bool BlendImageToBitmap(HBITMAP* bitmap, CxImage& image, std::optional<COLORREF> background);

// The screen-size class of a screen of width x height pixels.
int ScreenSizeClass(int width, int height);

class CInternationalBitmap : public CInternationalControl
{
public:
    CInternationalBitmap(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR path,
                         const snap::DialogFolders& folders = snap::ProgramFolderOnly(),
                         const snap::Translator& translate = {});
    ~CInternationalBitmap() override;

    // Only while fewer than two paths are stored and nothing is loaded: the map is emptied
    // and a non-empty path stored under class 0. True when that happened.
    bool AddPath(LPCWSTR path);
    // Stores the path under the class unless one is stored there; true.
    bool AddScreenPath(int sizeClass, LPCWSTR path);
    // The path for the screen, and the class used.
    std::wstring ChoosePath(int* sizeClass = nullptr);
    // A picture made by the dialog (from a program resource, say) in place of the files;
    // given before the dialog is built, it is the one measured and shown. Null changes nothing.
    void SetPicture(std::unique_ptr<CxImage> image);

    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;
    short GetMarginX() override { return 0; }
    short GetMarginY() override { return 0; }

    const CxImage* GetImage() const { return m_image.get(); }
    HBITMAP GetBitmap() const { return m_bitmap; }
    bool IsLoaded() const { return m_loaded; }

protected:
    // Blends the picture into a new bitmap and hands it to the dialog's item.
    void Show(CInternationalDialog* dialog, CxImage& image);
    // The file looked up in the control's folders (LoadImageFile).
    bool LoadPicture(LPCWSTR fileName, std::unique_ptr<CxImage>& image) const;

    HBITMAP m_bitmap = nullptr;
    std::unique_ptr<CxImage> m_image;
    int m_scaleX = 0;
    int m_scaleY = 0;
    bool m_loaded = false;
    std::map<int, std::wstring> m_paths;
    std::wstring m_dataFolder;
    std::wstring m_programFolder;
};

class CInternationalPreviewBitmap : public CInternationalBitmap
{
public:
    static constexpr int kMaxPictures = 16;

    CInternationalPreviewBitmap(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR path,
                                const snap::DialogFolders& folders = snap::ProgramFolderOnly(),
                                const snap::Translator& translate = {});
    void Measure(int scaleX, int scaleY, bool applyMinimum) override;
    void Attach(CInternationalDialog* dialog) override;

    // Picture n of the series, or null.
    const CxImage* GetPicture(int n) const;
    int GetCurrentPicture() const { return m_current; }
    // The file name of picture n: the chosen path translated again, "{1}" replaced by n.
    std::wstring PictureName(int n);

protected:
    CInternationalDialog* m_dialog = nullptr;
    int m_current = 0;
    std::array<std::unique_ptr<CxImage>, kMaxPictures> m_pictures;
    std::array<bool, kMaxPictures> m_pictureLoaded{};
};

class CInternationalCompositBitmap : public CInternationalPreviewBitmap
{
public:
    CInternationalCompositBitmap(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR path, LPCWSTR mask,
                                 const snap::DialogFolders& folders = snap::ProgramFolderOnly(),
                                 const snap::Translator& translate = {});
    const CxImage* GetMask() const { return m_mask.get(); }
    const CxImage* GetFirstPicture() const { return m_first.get(); }

protected:
    std::wstring m_maskName;
    std::unique_ptr<CxImage> m_mask;
    std::unique_ptr<CxImage> m_first;
};

class CInternationalCompositBitmapExt : public CInternationalCompositBitmap
{
public:
    CInternationalCompositBitmapExt(int widthPeer, int heightPeer, LPCWSTR name, LPCWSTR path, LPCWSTR mask,
                                    const snap::DialogFolders& folders = snap::ProgramFolderOnly(),
                                    const snap::Translator& translate = {});
    void Attach(CInternationalDialog* dialog) override;
    CMouseTracer& GetTracer() { return m_tracer; }

private:
    CMouseTracer m_tracer;
};
