#include "platform/win32/Icon.h"

HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int, UINT)
{
    if (type != IMAGE_ICON)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    snap::ResourcePicture picture;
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
    picture = ResourcePicture{};
    return GetIconRgba(icon, picture.width, picture.height, picture.rgba);
}
} // namespace snap
