/*
 * Turns picture resources into bitmap and icon handles, and reads an icon's pixels back. Both
 * loaders have snap::LoadResourcePicture decode into RGBA bytes and check the buffer's length
 * against the dimensions before handing the pixels on.
 */
#include "platform/win32/Icon.h"

#include <vector>

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    snap::ResourcePicture picture;
    if (!snap::LoadResourcePicture(instance, name, RT_BITMAP, 0, picture))
        return nullptr;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != size_t(picture.width) * picture.height * 4)
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Device-dependent bitmaps hold 0x00RRGGBB pixels, top row first.
    std::vector<DWORD> pixels(size_t(picture.width) * picture.height);
    // Red moves to the high end and alpha is dropped: the bytes 12 34 56 FF (hex) become
    // 0x00123456.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] =
            DWORD(picture.rgba[i * 4]) << 16 | DWORD(picture.rgba[i * 4 + 1]) << 8 | picture.rgba[i * 4 + 2];
    return CreateBitmap(picture.width, picture.height, 1, 32, pixels.data());
}

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int, UINT)
{
    if (type == IMAGE_BITMAP)
        return LoadBitmapW(instance, name);
    if (type != IMAGE_ICON)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    snap::ResourcePicture picture;
    // Only a positive cx is passed on as the wanted size, otherwise 0; the height and the flags
    // play no part.
    if (!snap::LoadResourcePicture(instance, name, RT_GROUP_ICON, cx > 0 ? cx : 0, picture))
        return nullptr;
    if (picture.rgba.size() != size_t(picture.width) * picture.height * 4)
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    return snap::CreateIconFromRgba(picture.width, picture.height, picture.rgba.data(),
                                    POINT{picture.hotX, picture.hotY});
}

namespace snap
{
BOOL GetIconPicture(HICON icon, ResourcePicture& picture)
{
    // GetIconRgba is given only the size and pixels to fill, so this reset keeps an earlier
    // picture's hot spot from surviving.
    picture = ResourcePicture{};
    return GetIconRgba(icon, picture.width, picture.height, picture.rgba);
}
} // namespace snap
