/*
 * Loads bitmaps and icons from resources and hands out an icon's pixels at its own or a requested
 * size. LoadImageW remembers which resource each icon came from, in a table shared under a lock.
 * GetIconPictureAt uses that record to load a better matching image, falls back to the icon's own
 * pixels, and resamples whichever it took when the size differs.
 */
#include "platform/win32/display/Icon.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{
// Where LoadImageW took an icon from, so that it can be drawn from the resource's nearest
// size later. Handles are never reused, so an entry of a destroyed icon is never read again.
struct IconSource
{
    HMODULE module = nullptr;
    std::wstring name; // empty for a numeric id
    WORD id = 0;
};

// Guards g_sources; it is held only for the map access itself, not while resources are loaded.
std::mutex g_sourcesLock;
std::map<HICON, IconSource> g_sources;

// The picture resampled to side x side: each target pixel averages the source area it covers,
// colours weighted by alpha so that transparent pixels lend no colour to the edge.
snap::ResourcePicture Resampled(const snap::ResourcePicture& from, int side)
{
    snap::ResourcePicture to;
    to.width = to.height = side;
    to.rgba.assign(size_t(side) * side * 4, 0);
    // Source pixels per target pixel, separately for each axis, so a picture that is not square is
    // stretched to fill the square. From 48 to 32 the step is 1.5: target column 1 covers 1.5 to
    // 3.0, which is half of source column 1 and all of column 2.
    const double sx = double(from.width) / side, sy = double(from.height) / side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // The upper bound is clipped to the picture because rounding in y1 could otherwise
            // lead one row past its end.
            for (int v = int(y0); v < std::min(from.height, int(std::ceil(y1))); ++v)
            {
                const double hv = std::min(y1, v + 1.0) - std::max(y0, double(v));
                for (int u = int(x0); u < std::min(from.width, int(std::ceil(x1))); ++u)
                {
                    const double weight = hv * (std::min(x1, u + 1.0) - std::max(x0, double(u)));
                    if (weight <= 0)
                        continue;
                    const BYTE* p = &from.rgba[(size_t(v) * from.width + u) * 4];
                    // An opaque red pixel beside a transparent one, equally covered, gives pure
                    // red with alpha 128 (127.5 rounded), not a darkened red.
                    const double alpha = p[3] * weight;
                    sum[0] += p[0] * alpha;
                    sum[1] += p[1] * alpha;
                    sum[2] += p[2] * alpha;
                    sum[3] += alpha;
                    area += weight;
                }
            }
            BYTE* q = &to.rgba[(size_t(y) * side + x) * 4];
            // With no alpha at all there is nothing to divide by; the colour keeps the zeros it
            // was filled with.
            if (sum[3] > 0)
                for (int c = 0; c < 3; ++c)
                    q[c] = BYTE(std::clamp(std::lround(sum[c] / sum[3]), 0L, 255L));
            q[3] = area > 0 ? BYTE(std::clamp(std::lround(sum[3] / area), 0L, 255L)) : 0;
        }
    return to;
}
} // namespace

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name)
{
    snap::ResourcePicture picture;
    if (!snap::LoadResourcePicture(instance, name, RT_BITMAP, 0, picture))
        return nullptr;
    // The loops below index by width and height, so the buffer must have exactly four bytes for
    // each pixel.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != size_t(picture.width) * picture.height * 4)
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Device-dependent bitmaps hold 0x00RRGGBB pixels, top row first.
    std::vector<DWORD> pixels(size_t(picture.width) * picture.height);
    // Red 0x11, green 0x22 and blue 0x33 become 0x00112233; the alpha byte is dropped.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] =
            DWORD(picture.rgba[i * 4]) << 16 | DWORD(picture.rgba[i * 4 + 1]) << 8 | picture.rgba[i * 4 + 2];
    return CreateBitmap(picture.width, picture.height, 1, 32, pixels.data());
}

// The height and the flags are unnamed because they are not used: for icons cx alone picks the
// image, and a bitmap keeps its own size.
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
    // A negative cx is treated like 0.
    if (!snap::LoadResourcePicture(instance, name, RT_GROUP_ICON, cx > 0 ? cx : 0, picture))
        return nullptr;
    if (picture.rgba.size() != size_t(picture.width) * picture.height * 4)
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    HICON icon = snap::CreateIconFromRgba(picture.width, picture.height, picture.rgba.data(),
                                          POINT{picture.hotX, picture.hotY});
    if (icon)
    {
        // A numeric resource name is a number in the pointer's place, so it is kept as the id; a
        // real string is copied, which frees the record from the caller's buffer.
        IconSource source{instance, IS_INTRESOURCE(name) ? std::wstring() : std::wstring(name),
                          IS_INTRESOURCE(name) ? WORD(reinterpret_cast<ULONG_PTR>(name)) : WORD(0)};
        std::lock_guard lock(g_sourcesLock);
        g_sources[icon] = std::move(source);
    }
    return icon;
}

namespace snap
{
BOOL GetIconPicture(HICON icon, ResourcePicture& picture)
{
    picture = ResourcePicture{};
    return GetIconRgba(icon, picture.width, picture.height, picture.rgba);
}

BOOL GetIconPictureAt(HICON icon, int side, ResourcePicture& picture)
{
    picture = ResourcePicture{};
    if (side < 1 || side > 1024)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Read even when the resource's image will be used: this is the check that the icon is still
    // alive, since its entry in g_sources outlasts it.
    ResourcePicture own;
    if (!GetIconPicture(icon, own))
        return FALSE;
    // The record is copied out so that the resource can be loaded after the lock is released.
    std::optional<IconSource> source;
    {
        std::lock_guard lock(g_sourcesLock);
        if (const auto it = g_sources.find(icon); it != g_sources.end())
            source = it->second;
    }
    ResourcePicture best;
    // A resource that fails to load or has inconsistent dimensions is no error here; the icon's
    // own picture takes its place.
    const bool fromResource =
        source &&
        LoadResourcePicture(source->module,
                            source->name.empty() ? MAKEINTRESOURCEW(source->id) : source->name.c_str(),
                            RT_GROUP_ICON, side, best) &&
        best.width > 0 && best.height > 0 && best.rgba.size() == size_t(best.width) * best.height * 4;
    const ResourcePicture& from = fromResource ? best : own;
    if (from.width <= 0 || from.height <= 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    picture = from.width == side && from.height == side ? from : Resampled(from, side);
    return TRUE;
}
} // namespace snap
